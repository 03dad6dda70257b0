#include "qt_save_dialog.hpp"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <future>
#include <memory>

#include "framework/core/app.hpp"

namespace qv::fw::qt {

namespace {

QString start_folder(const QString& last) {
  for (const QString& folder : {last, QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)})
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
  return QDir::homePath();
}

}  // namespace

Result<std::optional<std::filesystem::path>> QtSaveDialog::choose(const std::string& suggested_name) {
  if (!app_) return make_error("the application is not running");
  // Waiting here on the loop thread would stop the loop that shows the dialog.
  if (app_->backend().on_loop_thread()) return make_error("the save dialog cannot be awaited on the event loop");

  using Choice = Result<std::optional<std::filesystem::path>>;
  auto answer = std::make_shared<std::promise<Choice>>();
  auto future = answer->get_future();
  app_->post([this, answer, suggested = QString::fromStdString(suggested_name)] {
    auto* dialog = new QFileDialog(nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("All Files (*)"));
    // Asks before replacing an existing file, as the user expects of a save dialog.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    // A folder, and the name alone in it: a name handed over as a path would be
    // read as one (a leading "~" would move the dialog to a home folder).
    dialog->setDirectory(start_folder(last_folder_));
    dialog->selectFile(suggested);
    auto settled = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [this, dialog, answer, settled](int result) {
      if (*settled) return;
      *settled = true;
      const QStringList files = dialog->selectedFiles();
      if (result != QDialog::Accepted || files.isEmpty()) {
        answer->set_value(Choice(std::optional<std::filesystem::path>()));
        return;
      }
      last_folder_ = QFileInfo(files.front()).absolutePath();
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
