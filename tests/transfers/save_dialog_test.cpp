// The Linux save dialog on the real event loop under the display the tests run
// on: a blocking thread waits while the loop shows the dialog, and the user's
// accept or cancel comes back to it. The dialog opens in a folder of its own
// (the user's download folder, then the last one saved to) with the suggestion
// as a plain name in it.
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
#include <vector>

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
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  std::filesystem::create_directories(dir / "config");
  shell::testing::write_file(dir / "config" / "user-dirs.dirs",
                             "XDG_DOWNLOAD_DIR=\"" + (dir / "downloads").string() + "\"\n");
  for (const char* folder : {"downloads", "other", "elsewhere"}) std::filesystem::create_directories(dir / folder);
  // The working folder is not where a save should start.
  ASSERT_EQ(chdir((dir / "elsewhere").c_str()), 0);
  const auto downloads = std::filesystem::canonical(dir / "downloads");
  const auto other = std::filesystem::canonical(dir / "other");

  ProcessInfo process;
  process.argv = {"save-dialog-test"};
  Context context;
  context.identifier = "qv-save-dialog-test";
  auto built = Builder::default_builder().build(make_backend(process), std::move(context), process);
  ASSERT_TRUE(built) << built.error().message;
  App& app = *built.value();

  struct Seen {
    bool parentless = false, save_mode = false, confirms_overwrite = false;
    std::filesystem::path folder, suggested;
  };
  using Choice = Result<std::optional<std::filesystem::path>>;
  std::optional<Choice> on_loop, accepted, moved, cancelled, remembered;
  std::vector<Seen> seen;

  // Answers the dialog once it shows: `accept` as the Save button does, or
  // cancels; `move_to` is a folder the user goes to first.
  auto answer_when_shown = [&seen](bool accept, std::optional<std::filesystem::path> move_to = {}) {
    auto* timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout, [timer, accept, move_to, &seen] {
      QFileDialog* dialog = shown_dialog();
      if (!dialog) return;
      timer->stop();
      timer->deleteLater();
      Seen s;
      s.parentless = dialog->parentWidget() == nullptr;
      s.save_mode = dialog->acceptMode() == QFileDialog::AcceptSave;
      s.confirms_overwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
      s.folder = dialog->directory().absolutePath().toStdString();
      s.suggested = dialog->selectedFiles().value(0).toStdString();
      seen.push_back(s);
      if (move_to) dialog->setDirectory(QString::fromStdString(move_to->string()));
      // What the Save and Cancel buttons call; accept() is a protected slot.
      QMetaObject::invokeMethod(dialog, accept ? "accept" : "reject");
    });
    timer->start(20);
  };

  std::thread blocking;
  app.post([&] {
    // On the loop itself the dialog could never be awaited.
    on_loop = app.save_dialog().choose("x.txt");
    blocking = std::thread([&] {
      app.post([&] { answer_when_shown(true); });
      accepted = app.save_dialog().choose("rapor ağustos.pdf");
      app.post([&] { answer_when_shown(true, other); });
      moved = app.save_dialog().choose("b.txt");
      app.post([&] { answer_when_shown(false); });
      cancelled = app.save_dialog().choose("other.txt");
      app.post([&] { answer_when_shown(true); });
      remembered = app.save_dialog().choose("c.txt");
      app.exit(0);
    });
  });
  EXPECT_EQ(app.run(), 0);
  blocking.join();
  app.backend().shutdown();

  ASSERT_TRUE(on_loop);
  EXPECT_FALSE(on_loop->ok());
  auto chosen = [](const std::optional<Choice>& c) {
    return c && c->ok() && c->value() ? *c->value() : std::filesystem::path();
  };
  EXPECT_EQ(chosen(accepted), downloads / "rapor ağustos.pdf");
  EXPECT_EQ(chosen(moved), other / "b.txt");
  ASSERT_TRUE(cancelled && cancelled->ok());
  EXPECT_FALSE(cancelled->value());
  EXPECT_EQ(chosen(remembered), other / "c.txt");
  ASSERT_EQ(seen.size(), 4u);
  // Each dialog starts in a folder, with the name alone in it.
  const std::filesystem::path folders[] = {downloads, downloads, other, other};
  const char* names[] = {"rapor ağustos.pdf", "b.txt", "other.txt", "c.txt"};
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].folder, folders[i]) << i;
    EXPECT_EQ(seen[i].suggested, folders[i] / names[i]) << i;
    EXPECT_TRUE(seen[i].parentless);
    EXPECT_TRUE(seen[i].save_mode);
    EXPECT_TRUE(seen[i].confirms_overwrite);
  }
}

}  // namespace
}  // namespace qv::fw::qt
