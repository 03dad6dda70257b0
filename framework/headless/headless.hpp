// An in-process backend for tests: windows, tray and menus are plain objects that
// record what was done to them, and any operation can be made to fail.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/app.hpp"
#include "framework/core/backend.hpp"
#include "headless_services.hpp"
#include "headless_transfer_services.hpp"

namespace qv::fw::headless {

// Has no trailing slash, because the window constructor adds one between this and the configured
// url.
inline constexpr const char* kOrigin = "http://quorvel.localhost";

// Names of operations that should fail, e.g. "hide" or "set_checked:presence_idle".
class FailureSet {
 public:
  // A failure stays in force for each later call until clear(), not just for the next one. Adding
  // the same name twice has no further effect.
  void fail(std::string op) { std::lock_guard l(m_); ops_.insert(std::move(op)); }
  void clear() { std::lock_guard l(m_); ops_.clear(); }
  // Matches the whole name, so "set_checked" alone does not affect "set_checked:presence_idle".
  bool should_fail(const std::string& op) const { std::lock_guard l(m_); return ops_.count(op) > 0; }

 private:
  mutable std::mutex m_;
  std::set<std::string> ops_;
};

// The mutex covers only the operation log and the page messages. The state flags, page address and
// permission handler are unguarded, so one thread at a time should use them.
class HeadlessWindow final : public Window {
 public:
  // Keeps references to app and failures, so both must outlive the window.
  HeadlessWindow(App& app, WindowConfig config, FailureSet& failures);

  std::string label() const override { return config_.label; }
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
  Status request_user_attention(Attention) override;
  Status close() override;
  std::string page_url() override { return page_url_; }
  Status send_to_page(std::uint64_t callback_id, const Json& payload) override;
  Status set_permission_handler(PermissionHandler handler) override;
  // What the page would be told when it asks; Default when no handler is set.
  PermissionAnswer request_permission(PermissionRequest request);

  // Test controls.
  const WindowConfig& config() const { return config_; }
  std::vector<std::string> operations() const;
  // Becomes true once a close request goes unprevented, and is never reset.
  bool destroyed() const { return destroyed_; }
  // Stands in for navigation, for instance to give origin checks a page from elsewhere. It
  // dispatches no event.
  void set_page_url(std::string url) { page_url_ = std::move(url); }
  // What the page's callbacks received, in order.
  struct PageMessage {
    std::uint64_t callback_id;
    Json payload;
  };
  std::vector<PageMessage> page_messages() const;
  // What a window manager's close button does.
  void request_close();
  // What the engine reports when the page's render process crashes or is killed.
  void lose_page();

  // Declared before config_ because members are initialised in this order: the constructor reads
  // visible and focused from its config parameter before moving that into config_.
  bool visible = true, focused = false, minimized = false, maximized = false;

 private:
  Status record(const std::string& op);
  App& app_;
  WindowConfig config_;
  FailureSet& failures_;
  // Must stay below config_, since its initial value is built from config_.url.
  std::string page_url_;
  mutable std::mutex m_;
  std::vector<std::string> ops_;
  std::vector<PageMessage> page_messages_;
  PermissionHandler permission_handler_;
  bool destroyed_ = false;
};

class HeadlessMenus;

class HeadlessTray final : public TrayService {
 public:
  explicit HeadlessTray(FailureSet& failures) : failures_(failures) {}
  Status build(TrayIconSpec spec) override;
  // A plain switch set by the test, independent of the FailureSet.
  bool host_available() const override { return host_available_; }

  void set_host_available(bool available) { host_available_ = available; }
  // Empty until a build succeeds. The reference follows later builds, so copy the value to keep an
  // earlier one.
  const std::optional<TrayIconSpec>& icon() const { return icon_; }
  void fire_icon_event(App& app, TrayIconEvent event);
  void fire_menu_event(App& app, std::string id);

 private:
  FailureSet& failures_;
  bool host_available_ = true;
  std::optional<TrayIconSpec> icon_;
};

// A snapshot of one menu entry, for assertions.
struct MenuSnapshotEntry {
  std::string kind;  // "item", "check", "submenu", "separator"
  std::string id, text;
  bool enabled = false, checked = false;
  // Filled for submenus only, and only one level deep.
  std::vector<MenuSnapshotEntry> children;
  // Compares the children too, so a single equality check covers a whole menu tree.
  bool operator==(const MenuSnapshotEntry&) const = default;
};

class HeadlessMenus final : public MenuService {
 public:
  explicit HeadlessMenus(FailureSet& failures) : failures_(failures) {}
  Result<std::shared_ptr<MenuItem>> item(std::string id, std::string text, bool enabled) override;
  Result<std::shared_ptr<CheckMenuItem>> check_item(std::string id, std::string text, bool enabled,
                                                    bool checked) override;
  Result<std::shared_ptr<Submenu>> submenu(std::string text, bool enabled) override;
  Result<std::shared_ptr<Separator>> separator() override;
  Result<std::shared_ptr<Menu>> menu(std::vector<MenuEntry> entries) override;

  // Static because all it needs is held by the menu itself.
  static std::vector<MenuSnapshotEntry> snapshot(const Menu& menu);

 private:
  FailureSet& failures_;
  int next_id_ = 1;
};

// The service overrides return in-process fakes in place of the base class's "not available"
// answers. The fake_ and headless_ accessors give the same objects under their concrete types, so
// what a test sets there is what the application meets.
class HeadlessBackend final : public Backend {
 public:
  HeadlessBackend();
  std::string application_origin() const override { return kOrigin; }
  Status prepare(App& app) override;
  Result<std::shared_ptr<Window>> create_window(App& app, const WindowConfig& config) override;
  int run_loop(std::function<void()> ready) override;
  void quit(int code) override;
  void post(std::function<void()> job) override;
  bool on_loop_thread() const override;
  TrayService& tray() override { return tray_; }
  MenuService& menus() override { return menus_; }
  NotificationService& notifications() override { return notifications_; }
  GlobalShortcutService& global_shortcuts() override { return shortcuts_; }
  AutostartService& autostart() override { return autostart_; }
  InstanceService& instances() override { return instances_; }
  SaveDialog& save_dialog() override { return save_dialog_; }
  UrlLauncher& url_launcher() override { return url_launcher_; }

  // One set serves the windows, tray, menus and other services, so clear() ends the failures of
  // all of them.
  FailureSet& failures() { return failures_; }
  FakeNotifications& fake_notifications() { return notifications_; }
  FakeShortcuts& fake_shortcuts() { return shortcuts_; }
  FakeAutostart& fake_autostart() { return autostart_; }
  FakeInstances& fake_instances() { return instances_; }
  FakeSaveDialog& fake_save_dialog() { return save_dialog_; }
  FakeUrlLauncher& fake_url_launcher() { return url_launcher_; }
  HeadlessTray& headless_tray() { return tray_; }
  // Null when no window was created under the label.
  std::shared_ptr<HeadlessWindow> headless_window(const std::string& label) const;
  std::optional<int> exit_code() const;

 private:
  // Declared first so that it is built before and destroyed after the members below, which take a
  // reference to it. Windows and menu items refer to it as well, so a pointer kept past the
  // backend's life must not be used.
  FailureSet failures_;
  HeadlessTray tray_{failures_};
  HeadlessMenus menus_{failures_};
  FakeNotifications notifications_{failures_};
  FakeShortcuts shortcuts_{failures_};
  FakeAutostart autostart_{failures_};
  FakeInstances instances_{failures_};
  FakeSaveDialog save_dialog_{failures_};
  FakeUrlLauncher url_launcher_{failures_};
  std::map<std::string, std::shared_ptr<HeadlessWindow>> windows_;

  // Guards the job queue, exit code and loop thread id, but not windows_.
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  // Empty until quit() is called, which tells "still running" apart from exit code 0.
  std::optional<int> exit_code_;
  std::thread::id loop_thread_;
};

}  // namespace qv::fw::headless
