/*
 * Runs an application window: a widget filled by a web view whose page comes from the application
 * origin. The constructor applies the configuration, installs the bridge and loads the page but
 * shows nothing; reveal_after_setup does that later. Widget and page events become WindowEvents
 * dispatched through App, messages to the page leave through the bridge, and window operations run
 * on the loop thread through on_loop. At the end end_page lets the page finish and release_page
 * deletes it, after which page_ is null and has to be checked. These two and reveal_after_setup
 * touch Qt directly, so they are called on the loop thread.
 */
#include "qt_window.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWindow>

#include "framework/core/page_runtime.hpp"
#include "qt_profile_closing.hpp"
#include "qt_bridge.hpp"
#include "qt_window_frame.hpp"

#include "qt_backend.hpp"

namespace qv::fw::qt {

namespace {
// Port and path are not compared.
bool on_application_origin(const QUrl& url) { return url.scheme() == kScheme && url.host() == "localhost"; }
}  // namespace

AppPage::AppPage(QWebEngineProfile* profile, QUrl home, QObject* parent)
    : QWebEnginePage(profile, parent), home_(std::move(home)) {
  // The engine commits about:blank and about:srcdoc without asking
  // acceptNavigationRequest; should the main frame show anything off the
  // origin, it goes straight back to the application.
  QObject::connect(this, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
    // An empty address means nothing is loaded yet. The load emits urlChanged again, so home_ must
    // itself lie on the origin or this would go round forever.
    if (!url.isEmpty() && !on_application_origin(url)) load(home_);
  });
}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool is_main_frame) {
  // The command channel is open to whatever the main frame shows, so the main
  // frame never leaves the application origin. Sub-frames stay under the policy.
  if (!is_main_frame) return true;
  return on_application_origin(url);
}

// The callback writes to a local variable, so a handler has to call prevent_close during the
// dispatch and must not keep it. An accepted close only hides the widget, as WA_DeleteOnClose is
// off.
void MainWidget::closeEvent(QCloseEvent* event) {
  bool prevented = false;
  WindowEvent e{WindowEvent::Kind::CloseRequested};
  e.prevent_close = [&prevented] { prevented = true; };
  owner_.app_.dispatch_window_event(owner_, e);
  if (prevented) event->ignore();
  else event->accept();
}

// The same event type arrives on gaining and on losing activation; isActiveWindow tells which.
void MainWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange) {
    WindowEvent e{WindowEvent::Kind::Focused};
    e.focused = isActiveWindow();
    owner_.app_.dispatch_window_event(owner_, e);
  }
  QWidget::changeEvent(event);
}

// Reports device pixels, while Qt counts in logical ones: 800 by 600 at a ratio of 1.5 is sent as
// 1200 by 900. Fractions are cut off, so 333 at 1.25 gives 416.
void MainWidget::resizeEvent(QResizeEvent* event) {
  WindowEvent e{WindowEvent::Kind::Resized};
  const qreal ratio = devicePixelRatioF();
  e.width = static_cast<int>(width() * ratio);
  e.height = static_cast<int>(height() * ratio);
  owner_.app_.dispatch_window_event(owner_, e);
  QWidget::resizeEvent(event);
}

void MainWidget::moveEvent(QMoveEvent* event) {
  WindowEvent e{WindowEvent::Kind::Moved};
  e.x = x();
  e.y = y();
  owner_.app_.dispatch_window_event(owner_, e);
  QWidget::moveEvent(event);
}

QtWindow::QtWindow(App& app, const WindowConfig& config, QWebEngineProfile* profile)
    : app_(app), label_(config.label), start_visible_(config.visible), widget_(new MainWidget(*this)) {
  // The widget must survive being closed, because widget_ and view_ are still used afterwards.
  widget_->setAttribute(Qt::WA_DeleteOnClose, false);
  widget_->setWindowTitle(QString::fromStdString(config.title));
  if (!config.decorations) widget_->setWindowFlag(Qt::FramelessWindowHint, true);
  if (config.always_on_top) widget_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  widget_->resize(static_cast<int>(config.width), static_cast<int>(config.height));
  // One limit alone is enough, and the other gets a neutral value: a min_width of 400 without a
  // min_height gives a minimum of 400 by 0. The maximum is filled with QWIDGETSIZE_MAX, which is
  // Qt's value for no limit.
  if (config.min_width || config.min_height)
    widget_->setMinimumSize(static_cast<int>(config.min_width.value_or(0)),
                            static_cast<int>(config.min_height.value_or(0)));
  if (config.max_width || config.max_height)
    widget_->setMaximumSize(static_cast<int>(config.max_width.value_or(QWIDGETSIZE_MAX)),
                            static_cast<int>(config.max_height.value_or(QWIDGETSIZE_MAX)));
  // A position needs both coordinates; with only one the window system places the window.
  if (config.x && config.y) widget_->move(static_cast<int>(*config.x), static_cast<int>(*config.y));

  if (!config.decorations) new WindowFrameInput(widget_, config.resizable, config.zoom_hotkeys_enabled);

  view_ = new QWebEngineView(widget_);
  const QUrl home(QString(kOrigin) + "/" + QString::fromStdString(config.url));
  page_ = new AppPage(profile, home, view_);
  view_->setPage(page_);
  view_->setContextMenuPolicy(Qt::NoContextMenu);
  auto* layout = new QVBoxLayout(widget_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);

  // Has to come before the load, because the script only runs in documents created after it was
  // inserted.
  install_bridge();
  page_->load(home);
}

namespace {
// A JSON string is also a JavaScript literal, so quotes and backslashes in the text cannot break
// out of the script around it.
QString json_string_literal(const std::string& text) { return QString::fromStdString(dump_json(Json(text))); }
}  // namespace

// Connects page and application. The sources are joined into one script so that their order is
// fixed: Qt's channel library, then the window label, then the scripts that may build on both.
void QtWindow::install_bridge() {
  bridge_ = new PageBridge(*this, page_);
  auto* channel = new QWebChannel(page_);
  channel->registerObject(QStringLiteral("bridge"), bridge_);
  // The same world as the script below, since script worlds do not see each other's objects.
  page_->setWebChannel(channel, QWebEngineScript::MainWorld);

  QFile channel_script(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  channel_script.open(QIODevice::ReadOnly);
  QString source = QString::fromUtf8(channel_script.readAll());
  source += "\nwindow.__QUORVEL_WINDOW_LABEL__ = " + json_string_literal(label_) + ";\n";
  source += QString::fromUtf8(kTransportScript.data(), static_cast<qsizetype>(kTransportScript.size()));
  source += QString::fromUtf8(kPageRuntimeScript.data(), static_cast<qsizetype>(kPageRuntimeScript.size()));
  source += QString::fromUtf8(kFetchFallbackScript.data(), static_cast<qsizetype>(kFetchFallbackScript.size()));

  QWebEngineScript script;
  script.setName(QStringLiteral("quorvel-runtime"));
  script.setSourceCode(source);
  // At document creation the runtime is in place before the page's own scripts run.
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  page_->scripts().insert(script);

  // Fires for the first load as well as for later ones.
  QObject::connect(page_, &QWebEnginePage::loadStarted, page_, [this] { app_.page_reloaded(label_); });
  QObject::connect(page_, &QWebEnginePage::loadFinished, page_, [this](bool ok) {
    // A failed load, or a page from elsewhere, is not announced as loaded.
    if (!ok || page_origin() != app_.application_origin()) return;
    WindowEvent event{WindowEvent::Kind::PageLoaded};
    app_.dispatch_window_event(*this, event);
  });
  QObject::connect(page_, &QWebEnginePage::renderProcessTerminated, page_,
                   [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                     if (status == QWebEnginePage::NormalTerminationStatus) return;
                     WindowEvent event{WindowEvent::Kind::PageGone};
                     app_.dispatch_window_event(*this, event);
                   });
}

// Success means queued, not delivered. The bridge may be gone by the time the job runs; the
// QPointer is null then and the message is dropped. For callback 7 the text holds 7 under callback
// and the data under payload.
Status QtWindow::send_to_page(std::uint64_t callback_id, const Json& payload) {
  Json message = Json::object();
  message["callback"] = callback_id;
  message["payload"] = payload;
  QString text = QString::fromStdString(dump_json(message));
  QPointer<PageBridge> bridge(bridge_);
  // Posted even from the loop thread, so messages keep their order.
  app_.post([bridge, text] {
    if (bridge) Q_EMIT bridge->deliver(text);
  });
  return {};
}

namespace {
PermissionRequest::Kind kind_of(QWebEnginePage::Feature feature) {
  using K = PermissionRequest::Kind;
  switch (feature) {
    case QWebEnginePage::MediaAudioCapture: return K::Microphone;
    case QWebEnginePage::MediaVideoCapture: return K::Camera;
    case QWebEnginePage::MediaAudioVideoCapture: return K::MicrophoneAndCamera;
    case QWebEnginePage::DesktopVideoCapture: return K::ScreenCapture;
    case QWebEnginePage::DesktopAudioVideoCapture: return K::ScreenCaptureWithAudio;
    case QWebEnginePage::Notifications: return K::Notifications;
    // Features without a kind of their own, such as geolocation, still reach the handler, as
    // Other.
    default: return K::Other;
  }
}
}  // namespace

Status QtWindow::set_permission_handler(PermissionHandler handler) {
  return on_loop([this, handler = std::move(handler)]() mutable -> Status {
    if (!page_) return make_error("the window has no web view");
    // The signal is connected when no handler is set yet. A later handler only replaces the
    // member, which the lambda reads at each request; a second connection would answer each
    // request twice.
    const bool first = !permission_handler_;
    permission_handler_ = std::move(handler);
    if (!first) return {};
    QObject::connect(page_, &QWebEnginePage::featurePermissionRequested, page_,
                     [this](const QUrl& security_origin, QWebEnginePage::Feature feature) {
                       PermissionRequest request;
                       request.kind = kind_of(feature);
                       request.origin = security_origin.scheme().toStdString() + "://" +
                                        security_origin.host().toStdString();
                       // QUrl gives -1 when the address names no port; port 8443 adds :8443.
                       // page_origin builds its text the same way, so the two can be compared.
                       if (security_origin.port() != -1) request.origin += ":" + std::to_string(security_origin.port());
                       const PermissionAnswer answer =
                           permission_handler_ ? permission_handler_(request) : PermissionAnswer::Default;
                       // This view has no prompt: what nobody allows is refused.
                       page_->setFeaturePermission(security_origin, feature,
                                                   answer == PermissionAnswer::Allow
                                                       ? QWebEnginePage::PermissionGrantedByUser
                                                       : QWebEnginePage::PermissionDeniedByUser);
                     });
    return {};
  });
}

std::string QtWindow::page_origin() {
  return on_loop([this] {
    // After release_page the origin is an empty string, which matches no real one.
    if (!page_) return std::string();
    const QUrl url = page_->url();
    std::string origin = url.scheme().toStdString() + "://" + url.host().toStdString();
    if (url.port() != -1) origin += ":" + std::to_string(url.port());
    return origin;
  });
}

QtWindow::~QtWindow() = default;

// Keeps the event loop turning while it waits, so other events and posted jobs run in the
// meantime. The caller is not told whether the page ended or the limit passed.
void QtWindow::end_page(std::chrono::milliseconds limit) {
  if (!page_) return;
  bool ended = false;
  auto connection = QObject::connect(page_, &QWebEnginePage::windowCloseRequested, page_, [&ended] { ended = true; });
  page_->triggerAction(QWebEnginePage::RequestClose);
  run_events_until([&ended] { return ended; }, limit);
  // The lambda refers to the local ended, so a signal arriving after the time limit must not reach
  // it.
  QObject::disconnect(connection);
}

void QtWindow::release_page() {
  // A page must go before its profile.
  if (!page_) return;
  view_->setPage(nullptr);
  delete page_;
  page_ = nullptr;
  // Cleared along with the page, so a later send_to_page drops its message.
  bridge_ = nullptr;
}

// Works once. Until then hide and minimize only set the start flags, and the last of them wins:
// hide followed by minimize starts minimized, the other way round nothing is shown. A show during
// set-up marks the window as revealed, and this call then does nothing.
void QtWindow::reveal_after_setup() {
  if (revealed_) return;
  revealed_ = true;
  if (start_minimized_) widget_->showMinimized();
  else if (start_visible_) widget_->show();
}

Result<bool> QtWindow::is_visible() {
  return on_loop([this]() -> Result<bool> { return widget_->isVisible(); });
}
Result<bool> QtWindow::is_focused() {
  return on_loop([this]() -> Result<bool> { return widget_->isActiveWindow(); });
}
Result<bool> QtWindow::is_minimized() {
  return on_loop([this]() -> Result<bool> { return widget_->isMinimized(); });
}
Result<bool> QtWindow::is_maximized() {
  return on_loop([this]() -> Result<bool> { return widget_->isMaximized(); });
}

Status QtWindow::show() {
  return on_loop([this]() -> Status {
    revealed_ = true;
    // A plain show would leave a minimized window minimized.
    if (widget_->isMinimized()) widget_->showNormal();
    else widget_->show();
    return {};
  });
}
Status QtWindow::hide() {
  return on_loop([this]() -> Status {
    // Before the reveal the wish has to be remembered, or reveal_after_setup would show the window
    // after all.
    if (!revealed_) start_visible_ = start_minimized_ = false;
    widget_->hide();
    return {};
  });
}
Status QtWindow::minimize() {
  return on_loop([this]() -> Status {
    if (!revealed_) {
      start_minimized_ = true;
      return {};
    }
    widget_->showMinimized();
    return {};
  });
}
Status QtWindow::unminimize() {
  return on_loop([this]() -> Status {
    // Clears only the minimized bit, so a window that was maximized before comes back maximized;
    // showNormal would lose that.
    if (widget_->isMinimized()) widget_->setWindowState(widget_->windowState() & ~Qt::WindowMinimized);
    return {};
  });
}
Status QtWindow::toggle_maximize() {
  return on_loop([this]() -> Status {
    if (widget_->isMaximized()) widget_->showNormal();
    else widget_->showMaximized();
    return {};
  });
}
Status QtWindow::set_focus() {
  return on_loop([this]() -> Status {
    // raise changes the stacking order and activateWindow asks for the keyboard. The window system
    // may decline, and the result is success all the same.
    widget_->raise();
    widget_->activateWindow();
    return {};
  });
}
Status QtWindow::start_dragging() {
  return on_loop([this]() -> Status {
    // The handle is null until the native window exists. From here the window system carries out
    // the drag itself, following the pointer until the button is released.
    QWindow* handle = widget_->windowHandle();
    if (!handle || !handle->startSystemMove()) return make_error("the window system refused to move the window");
    return {};
  });
}
// The kind of attention asked for makes no difference here, and Qt ignores the alert while the
// window is active.
Status QtWindow::request_user_attention(Attention) {
  return on_loop([this]() -> Status {
    QApplication::alert(widget_);
    return {};
  });
}
Status QtWindow::close() {
  return on_loop([this]() -> Status {
    // Goes through closeEvent, so a handler can still prevent it; success does not mean that the
    // window closed.
    widget_->close();
    return {};
  });
}
std::string QtWindow::page_url() {
  return on_loop([this] { return page_ ? page_->url().toString().toStdString() : std::string(); });
}

}  // namespace qv::fw::qt
