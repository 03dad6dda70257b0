// The Linux save dialog on the real event loop under the display the tests run
// on: a blocking thread waits while the loop shows the dialog, and the user's
// accept or cancel comes back to it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>

#include "framework/core/app.hpp"
#include "framework/qt/qt_backend.hpp"
#include "transfer_support.hpp"

namespace qv::fw::qt {
namespace {

// The one file dialog on screen, or none yet.
QFileDialog* shown_dialog() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) return dialog;
  return nullptr;
}

TEST(QtSaveDialogTest, TheUsersAnswerReachesTheWaitingThread) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  shell::testing::TempDir dir;
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
  std::filesystem::create_directories(dir / "downloads");
  ASSERT_EQ(chdir((dir / "downloads").c_str()), 0);

  ProcessInfo process;
  process.argv = {"save-dialog-test"};
  Context context;
  context.identifier = "qv-save-dialog-test";
  auto built = Builder::default_builder().build(make_backend(process), std::move(context), process);
  ASSERT_TRUE(built) << built.error().message;
  App& app = *built.value();

  struct Seen {
    bool parentless = false, save_mode = false, confirms_overwrite = false;
    QString suggested;
  };
  std::optional<Result<std::optional<std::filesystem::path>>> on_loop, accepted, cancelled;
  Seen seen;

  // Answers the dialog once it shows: `accept` as the Save button does, or cancels.
  auto answer_when_shown = [&app, &seen](bool accept) {
    auto* timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout, [timer, accept, &seen] {
      QFileDialog* dialog = shown_dialog();
      if (!dialog) return;
      timer->stop();
      timer->deleteLater();
      seen.parentless = dialog->parentWidget() == nullptr;
      seen.save_mode = dialog->acceptMode() == QFileDialog::AcceptSave;
      seen.confirms_overwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
      seen.suggested = dialog->selectedFiles().value(0);
      // What the Save and Cancel buttons call; accept() is a protected slot.
      QMetaObject::invokeMethod(dialog, accept ? "accept" : "reject");
    });
    timer->start(20);
    (void)app;
  };

  std::thread blocking;
  app.post([&] {
    // On the loop itself the dialog could never be awaited.
    on_loop = app.save_dialog().choose("x.txt");
    blocking = std::thread([&] {
      app.post([&] { answer_when_shown(true); });
      accepted = app.save_dialog().choose("rapor ağustos.pdf");
      app.post([&] { answer_when_shown(false); });
      cancelled = app.save_dialog().choose("other.txt");
      app.exit(0);
    });
  });
  EXPECT_EQ(app.run(), 0);
  blocking.join();
  app.backend().shutdown();

  ASSERT_TRUE(on_loop);
  EXPECT_FALSE(on_loop->ok());
  ASSERT_TRUE(accepted && accepted->ok());
  ASSERT_TRUE(accepted->value());
  EXPECT_EQ(accepted->value()->filename(), "rapor ağustos.pdf");
  EXPECT_EQ(accepted->value()->parent_path(), std::filesystem::canonical(dir / "downloads"));
  ASSERT_TRUE(cancelled && cancelled->ok());
  EXPECT_FALSE(cancelled->value());
  EXPECT_TRUE(seen.parentless);
  EXPECT_TRUE(seen.save_mode);
  EXPECT_TRUE(seen.confirms_overwrite);
}

}  // namespace
}  // namespace qv::fw::qt
