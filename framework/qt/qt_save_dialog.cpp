#include "qt_save_dialog.hpp"

#include <QFileDialog>
#include <future>
#include <memory>

#include "framework/core/app.hpp"

namespace qv::fw::qt {

Result<std::optional<std::filesystem::path>> QtSaveDialog::choose(const std::string& suggested_name) {
  if (!app_) return make_error("the application is not running");
  // Waiting here on the loop thread would stop the loop that shows the dialog.
  if (app_->backend().on_loop_thread()) return make_error("the save dialog cannot be awaited on the event loop");

  using Choice = Result<std::optional<std::filesystem::path>>;
  auto answer = std::make_shared<std::promise<Choice>>();
  auto future = answer->get_future();
  app_->post([answer, suggested = QString::fromStdString(suggested_name)] {
    auto* dialog = new QFileDialog(nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("All Files (*)"));
    // Asks before replacing an existing file, as the user expects of a save dialog.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog->selectFile(suggested);
    auto settled = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, answer, settled](int result) {
      if (*settled) return;
      *settled = true;
      const QStringList files = dialog->selectedFiles();
      if (result != QDialog::Accepted || files.isEmpty()) {
        answer->set_value(Choice(std::optional<std::filesystem::path>()));
        return;
      }
      const QByteArray path = QFile::encodeName(files.front());
      answer->set_value(Choice(std::optional<std::filesystem::path>(std::string(path.constData(), path.size()))));
    });
    QObject::connect(dialog, &QObject::destroyed, [answer, settled] {
      if (*settled) return;
      *settled = true;
      answer->set_value(Choice(std::optional<std::filesystem::path>()));
    });
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
  });
  return future.get();
}

}  // namespace qv::fw::qt
