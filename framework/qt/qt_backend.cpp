#include "qt_backend.hpp"

#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QStandardPaths>
#include <QThread>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "framework/core/app.hpp"
#include "framework/core/autostart_xdg.hpp"
#include "gio_url_launcher.hpp"
#include "qt_engine_flags.hpp"
#include "qt_global_shortcut.hpp"
#include "qt_html.hpp"
#include "qt_signals.hpp"
#include "qt_notifications.hpp"
#include "qt_profile_closing.hpp"
#include "qt_save_dialog.hpp"
#include "qt_single_instance.hpp"
#include "qt_tray.hpp"
#include "qt_window.hpp"

namespace qv::fw::qt {

namespace {

// Serves the embedded assets from the application origin.
class AssetSchemeHandler final : public QWebEngineUrlSchemeHandler {
 public:
  AssetSchemeHandler(const AssetProtocol& assets, QObject* parent) : QWebEngineUrlSchemeHandler(parent), assets_(assets) {}

  void requestStarted(QWebEngineUrlRequestJob* job) override {
    const QUrl url = job->requestUrl();
    if (url.host() != "localhost" || !assets_) {
      job->fail(QWebEngineUrlRequestJob::RequestDenied);
      return;
    }
    const std::string uri = url.toString(QUrl::FullyEncoded).toStdString();
    AssetResponse response = assets_(kOrigin, uri);
    // A 6.4 reply carries no status, so an error answer would pass for 200: fail the request instead.
    if (response.status != 200) {
      job->fail(QWebEngineUrlRequestJob::RequestFailed);
      return;
    }
    std::string body = std::move(response.body);
    if (response.content_type.starts_with("text/html")) {
      if (const std::string* policy = response.header("Content-Security-Policy"))
        body = insert_policy_meta(body, *policy);
    }
    auto* buffer = new QBuffer(job);
    buffer->setData(QByteArray(body.data(), static_cast<qsizetype>(body.size())));
    buffer->open(QIODevice::ReadOnly);
    QByteArray type = QByteArray::fromStdString(response.content_type);
    if (type.startsWith("text/") && !type.contains("charset")) type += "; charset=utf-8";
    job->reply(type, buffer);
  }

 private:
  const AssetProtocol& assets_;
};

// Web storage lives in a folder only the user can read: it holds the sign-in tokens.
QString private_folder(QStandardPaths::StandardLocation base, const std::string& identifier) {
  QString root = QStandardPaths::writableLocation(base);
  QString path = root + "/" + QString::fromStdString(identifier) + "/webengine";
  QDir().mkpath(path);
  std::error_code ec;
  std::filesystem::permissions(std::filesystem::path(root.toStdString()) / identifier,
                               std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
  return path;
}

// Qt ends the process with abort() on a fatal message (no display, say); the
// shell's contract is one line on standard error and exit code 101.
void end_on_fatal_messages() {
  static QtMessageHandler previous = nullptr;
  previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) die("error while running the application: " + message.toStdString(), 101);
    if (previous) previous(type, context, message);
    else std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
  });
}

// The argument list Qt and the engine are given.
std::vector<std::string> toolkit_arguments(const ProcessInfo& process, bool has_gpu) {
  // Qt reads its own options (-platform, -display, -style, ...) from this list,
  // and the engine everything after --webEngineArgs, among them programs to run
  // for every renderer: nothing from the command line may reach either. The
  // shell reads --hidden and the link from ProcessInfo itself. The engine flags
  // come after "--webEngineArgs" and are the shell's own choice for the machine.
  std::vector<std::string> arguments{process.argv.empty() ? std::string("quorvel") : process.argv.front()};
  const std::vector<std::string> flags = engine_flags(has_gpu, usable_cores());
  if (!flags.empty()) {
    arguments.emplace_back("--webEngineArgs");
    arguments.insert(arguments.end(), flags.begin(), flags.end());
  }
  return arguments;
}

class QtBackend final : public Backend {
 public:
  explicit QtBackend(const ProcessInfo& process) {
    // The engine refuses to run as root with its sandbox on (CI runs as root).
    if (geteuid() == 0 && !std::getenv("QTWEBENGINE_DISABLE_SANDBOX")) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);

    const bool has_gpu = machine_has_gpu();
    // A choice made in the environment (a user's QT_QUICK_BACKEND, say) stands.
    for (const auto& [name, value] : toolkit_environment(has_gpu))
      if (!std::getenv(name)) setenv(name, value, 1);
    argv_storage_ = toolkit_arguments(process, has_gpu);
    for (auto& arg : argv_storage_) argv_.push_back(arg.data());
    argv_.push_back(nullptr);
    argc_ = static_cast<int>(argv_storage_.size());
    end_on_fatal_messages();
    application_ = std::make_unique<QApplication>(argc_, argv_.data());
    QApplication::setQuitOnLastWindowClosed(false);
    notifications_ = std::make_unique<QtNotifications>();
    shortcuts_ = make_global_shortcuts();
  }

  std::string application_origin() const override { return kOrigin; }

  Status prepare(App& app) override {
    app_ = &app;
    handle_termination_signals([this] { app_->exit(0); });
    const Context& context = app.context();
    QApplication::setApplicationName(QString::fromStdString(context.product_name));
    QApplication::setApplicationVersion(QString::fromStdString(context.version));
    if (context.default_window_icon) {
      const RgbaImage& icon = *context.default_window_icon;
      QImage image(icon.rgba.data(), static_cast<int>(icon.width), static_cast<int>(icon.height),
                   static_cast<int>(icon.width * 4), QImage::Format_RGBA8888);
      QApplication::setWindowIcon(QIcon(QPixmap::fromImage(image.copy())));
    }
    profile_ = new QWebEngineProfile(QString::fromStdString(context.identifier), application_.get());
    profile_->setPersistentStoragePath(private_folder(QStandardPaths::GenericDataLocation, context.identifier));
    profile_->setCachePath(private_folder(QStandardPaths::GenericCacheLocation, context.identifier));
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    auto* settings = profile_->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    // getDisplayMedia; which origin may capture is the shell's permission handler's call.
    settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, true);
    scheme_handler_ = new AssetSchemeHandler(context.assets, profile_);
    profile_->installUrlSchemeHandler(kScheme, scheme_handler_);
    return {};
  }

  Result<std::shared_ptr<Window>> create_window(App& app, const WindowConfig& config) override {
    auto window = std::make_shared<QtWindow>(app, config, profile_);
    windows_.push_back(window);
    return std::shared_ptr<Window>(window);
  }

  int run_loop(std::function<void()> ready) override {
    QMetaObject::invokeMethod(
        application_.get(),
        [this, ready = std::move(ready)] {
          ready();
          for (auto& window : windows_) window->reveal_after_setup();
        },
        Qt::QueuedConnection);
    return QApplication::exec();
  }

  void quit(int code) override {
    std::lock_guard lock(shutdown_mutex_);
    if (!application_) return;
    QMetaObject::invokeMethod(application_.get(), [code] { QApplication::exit(code); }, Qt::QueuedConnection);
  }

  void post(std::function<void()> job) override {
    // After shutdown a late answer from a worker has nowhere to go.
    std::lock_guard lock(shutdown_mutex_);
    if (!application_) return;
    QMetaObject::invokeMethod(application_.get(), std::move(job), Qt::QueuedConnection);
  }

  bool on_loop_thread() const override {
    std::lock_guard lock(shutdown_mutex_);
    return application_ && QThread::currentThread() == application_->thread();
  }

  TrayService& tray() override { return tray_; }
  MenuService& menus() override { return menus_; }
  NotificationService& notifications() override { return *notifications_; }
  GlobalShortcutService& global_shortcuts() override { return *shortcuts_; }
  AutostartService& autostart() override { return autostart_; }
  InstanceService& instances() override { return instances_; }
  SaveDialog& save_dialog() override { return save_dialog_; }
  UrlLauncher& url_launcher() override { return url_launcher_; }

  void shutdown() override {
    instances_.close();
    // What the page stored last is kept (qt_profile_closing.hpp): the page
    // ends first, then the profile closes, and the engine writes its storage
    // out before the application object takes the engine down.
    for (auto& window : windows_) window->end_page(kPageEndLimit);
    for (auto& window : windows_) window->release_page();
    const QString storage = profile_ ? profile_->persistentStoragePath() : QString();
    delete profile_;
    profile_ = nullptr;
    windows_.clear();
    if (!storage.isEmpty()) run_events_until([&storage] { return !local_storage_open(storage); }, kStorageWriteLimit);
    std::unique_ptr<QApplication> application;
    {
      std::lock_guard lock(shutdown_mutex_);
      application = std::move(application_);
    }
    application.reset();
  }

 private:
  std::vector<std::string> argv_storage_;
  std::vector<char*> argv_;
  int argc_ = 0;
  std::unique_ptr<QApplication> application_;
  mutable std::mutex shutdown_mutex_;
  App* app_ = nullptr;
  QWebEngineProfile* profile_ = nullptr;
  AssetSchemeHandler* scheme_handler_ = nullptr;
  std::vector<std::shared_ptr<QtWindow>> windows_;
  QtMenus menus_{app_};
  QtTray tray_{app_};
  std::unique_ptr<QtNotifications> notifications_;
  std::unique_ptr<GlobalShortcutService> shortcuts_;
  XdgAutostart autostart_;
  QtInstanceService instances_;
  QtSaveDialog save_dialog_{app_};
  GioUrlLauncher url_launcher_;
};

}  // namespace

std::unique_ptr<Backend> make_backend(const ProcessInfo& process) { return std::make_unique<QtBackend>(process); }

}  // namespace qv::fw::qt
