// Window `main` on Qt: a frameless top-level widget holding the web view.
#pragma once

#include <chrono>

#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include "framework/core/app.hpp"
#include "framework/core/window.hpp"

namespace qv::fw::qt {

class PageBridge;
class QtWindow;

// Keeps the main frame on the application origin; everything else goes nowhere.
class AppPage final : public QWebEnginePage {
 public:
  // `home`: where the main frame returns when it was taken off the origin.
  AppPage(QWebEngineProfile* profile, QUrl home, QObject* parent);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

 private:
  QUrl home_;
};

class MainWidget final : public QWidget {
 public:
  explicit MainWidget(QtWindow& owner) : owner_(owner) {}

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  QtWindow& owner_;
};

class QtWindow final : public Window {
 public:
  QtWindow(App& app, const WindowConfig& config, QWebEngineProfile* profile);
  ~QtWindow() override;

  std::string label() const override { return label_; }
  App& app() override { return app_; }
  Result<bool> is_visible() override;
  Result<bool> is_focused() override;
  Result<bool> is_minimized() override;
  Result<bool> is_maximized() override;
  Status show() override;
  Status hide() override;
  Status minimize() override;
  Status unminimize() override;
  Status toggle_maximize() override;
  Status set_focus() override;
  Status start_dragging() override;
  Status request_user_attention(Attention attention) override;
  Status close() override;
  std::string page_url() override;
  Status send_to_page(std::uint64_t callback_id, const Json& payload) override;
  Status set_permission_handler(PermissionHandler handler) override;

  // Scheme and host of the page now shown in the main frame.
  std::string page_origin();

  // Shows the window once set-up has run, unless set-up hid it.
  void reveal_after_setup();
  // Asks the page to end as a closing tab does (its unload handlers run) and
  // waits, at most `limit`, until it has: every storage write it made before
  // has then reached the profile.
  void end_page(std::chrono::milliseconds limit);
  void release_page();
  QWidget* widget() { return widget_; }
  AppPage* page() { return page_; }

 private:
  friend class MainWidget;
  void install_bridge();
  template <class F>
  auto on_loop(F job) {
    return app_.run_on_loop(std::move(job));
  }

  App& app_;
  std::string label_;
  bool start_visible_;
  bool start_minimized_ = false;
  bool revealed_ = false;
  MainWidget* widget_;
  QWebEngineView* view_;
  AppPage* page_;
  PageBridge* bridge_ = nullptr;
  PermissionHandler permission_handler_;
};

}  // namespace qv::fw::qt
