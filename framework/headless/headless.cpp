/*
 * Simulates a platform's windows, tray, menus and event loop in memory. Operations that can fail
 * first ask the shared FailureSet and return an injected error before they change any state; most
 * window operations also log their name, whether they fail or not. Window events go straight to
 * the App on the calling thread, not through the job queue. The loop runs the ready callback, then
 * the posted jobs in order, and returns the exit code once one is set and the queue is empty.
 */
#include "headless.hpp"

namespace qv::fw::headless {

// ---- window ----

HeadlessWindow::HeadlessWindow(App& app, WindowConfig config, FailureSet& failures)
    : visible(config.visible), focused(config.visible && config.focus), app_(app), config_(std::move(config)),
      failures_(failures), page_url_(std::string(kOrigin) + "/" + config_.url) {}

// Logs before checking for a failure, so a failed attempt still shows in operations(). With "hide"
// set to fail, hide() adds "hide" to the log, returns the error and leaves visible as it was.
Status HeadlessWindow::record(const std::string& op) {
  {
    // The inner scope drops the lock before the FailureSet takes its own, so the two are never
    // held together.
    std::lock_guard l(m_);
    ops_.push_back(op);
  }
  if (failures_.should_fail(op)) return make_error("injected failure: " + op);
  return {};
}

// Returns a copy taken under the lock, so the caller can go through it while other threads keep
// recording.
std::vector<std::string> HeadlessWindow::operations() const {
  std::lock_guard l(m_);
  return ops_;
}

// Queries are logged and can fail just like changes, so a test that compares the whole operations
// list must count them too.
Result<bool> HeadlessWindow::is_visible() {
  if (auto s = record("is_visible"); !s) return s.error();
  return visible;
}
Result<bool> HeadlessWindow::is_focused() {
  if (auto s = record("is_focused"); !s) return s.error();
  return focused;
}
Result<bool> HeadlessWindow::is_minimized() {
  if (auto s = record("is_minimized"); !s) return s.error();
  return minimized;
}
Result<bool> HeadlessWindow::is_maximized() {
  if (auto s = record("is_maximized"); !s) return s.error();
  return maximized;
}
Status HeadlessWindow::show() {
  auto s = record("show");
  if (s) visible = true;
  return s;
}
Status HeadlessWindow::hide() {
  auto s = record("hide");
  // A hidden window can't keep the focus. show() does not give it back: a focused window that is
  // hidden and shown again ends with visible true and focused false.
  if (s) visible = focused = false;
  return s;
}
Status HeadlessWindow::minimize() {
  auto s = record("minimize");
  // Only this flag changes; a minimized window still counts as visible and keeps its focused
  // value.
  if (s) minimized = true;
  return s;
}
Status HeadlessWindow::unminimize() {
  auto s = record("unminimize");
  if (s) minimized = false;
  return s;
}
Status HeadlessWindow::toggle_maximize() {
  auto s = record("toggle_maximize");
  if (s) maximized = !maximized;
  return s;
}
Status HeadlessWindow::set_focus() {
  auto s = record("set_focus");
  // Does not look at visible, so focusing a hidden window marks it focused without showing it.
  if (s) focused = true;
  return s;
}
Status HeadlessWindow::start_dragging() { return record("start_dragging"); }
Status HeadlessWindow::request_user_attention(Attention a) {
  // A critical request has its own operation name. Making "request_user_attention" fail therefore
  // leaves critical requests working, and the reverse.
  return record(a == Attention::Critical ? "request_user_attention:critical" : "request_user_attention");
}
// Success means the request was raised, not that the window went away: a handler that prevents the
// close still yields an ok Status. destroyed() tells the outcome.
Status HeadlessWindow::close() {
  if (auto s = record("close"); !s) return s;
  request_close();
  return {};
}

Status HeadlessWindow::send_to_page(std::uint64_t callback_id, const Json& payload) {
  // Checked directly instead of through record(), so page messages never appear in operations(). A
  // failed send stores no message.
  if (failures_.should_fail("send_to_page")) return make_error("injected failure: send_to_page");
  std::lock_guard l(m_);
  page_messages_.push_back({callback_id, payload});
  return {};
}

std::vector<HeadlessWindow::PageMessage> HeadlessWindow::page_messages() const {
  std::lock_guard l(m_);
  return page_messages_;
}

Status HeadlessWindow::set_permission_handler(PermissionHandler handler) {
  if (auto s = record("set_permission_handler"); !s) return s;
  // Replaces any earlier handler; when the call fails, the earlier one stays in place.
  permission_handler_ = std::move(handler);
  return {};
}

// Runs the handler on the calling thread and returns its answer directly.
PermissionAnswer HeadlessWindow::request_permission(PermissionRequest request) {
  return permission_handler_ ? permission_handler_(request) : PermissionAnswer::Default;
}

void HeadlessWindow::request_close() {
  bool prevented = false;
  WindowEvent event{WindowEvent::Kind::CloseRequested};
  // The callback refers to a local variable, so a handler may call it only during the dispatch
  // below and must not keep it for later.
  event.prevent_close = [&prevented] { prevented = true; };
  app_.dispatch_window_event(*this, event);
  // Closing only sets a flag. The object stays usable, and a second request is dispatched to the
  // handlers again.
  if (!prevented) destroyed_ = true;
}

// Only reports the loss; the window's own flags and page address stay unchanged.
void HeadlessWindow::lose_page() {
  WindowEvent event{WindowEvent::Kind::PageGone};
  app_.dispatch_window_event(*this, event);
}

// ---- tray ----

Status HeadlessTray::build(TrayIconSpec spec) {
  if (failures_.should_fail("tray.build")) return make_error("injected failure: tray.build");
  // A second successful build replaces the first icon and its handlers; a failed one leaves them
  // alone.
  icon_ = std::move(spec);
  return {};
}

void HeadlessTray::fire_icon_event(App& app, TrayIconEvent event) {
  // Without a built icon or a handler the event is dropped silently.
  if (icon_ && icon_->on_icon_event) icon_->on_icon_event(app, event);
}

void HeadlessTray::fire_menu_event(App& app, std::string id) {
  if (icon_ && icon_->on_menu_event) icon_->on_menu_event(app, MenuEvent{std::move(id)});
}

// ---- menus ----

namespace {

// Failures are keyed by operation and id: "set_text:open" hits only the item whose id is "open",
// and its text stays as it was. The FailureSet is held by reference and must outlive the item.
struct FakeItem final : MenuItem {
  FakeItem(FailureSet& f, std::string i, std::string t, bool e) : failures(f), id_(std::move(i)), text(std::move(t)), enabled(e) {}
  std::string id() const override { return id_; }
  Status set_enabled(bool e) override {
    if (failures.should_fail("set_enabled:" + id_)) return make_error("injected failure");
    enabled = e;
    return {};
  }
  Status set_text(std::string t) override {
    if (failures.should_fail("set_text:" + id_)) return make_error("injected failure");
    text = std::move(t);
    return {};
  }
  FailureSet& failures;
  std::string id_, text;
  bool enabled;
};

struct FakeCheck final : CheckMenuItem {
  FakeCheck(FailureSet& f, std::string i, std::string t, bool e, bool c)
      : failures(f), id_(std::move(i)), text(std::move(t)), enabled(e), checked(c) {}
  std::string id() const override { return id_; }
  Status set_enabled(bool e) override {
    if (failures.should_fail("set_enabled:" + id_)) return make_error("injected failure");
    enabled = e;
    return {};
  }
  Status set_text(std::string t) override {
    if (failures.should_fail("set_text:" + id_)) return make_error("injected failure");
    text = std::move(t);
    return {};
  }
  Status set_checked(bool c) override {
    if (failures.should_fail("set_checked:" + id_)) return make_error("injected failure");
    checked = c;
    return {};
  }
  // The one check item operation that returns a Result but can't be made to fail.
  Result<bool> is_checked() const override { return checked; }
  FailureSet& failures;
  std::string id_, text;
  bool enabled, checked;
};

struct FakeSubmenu final : Submenu {
  FakeSubmenu(FailureSet& f, std::string i, std::string t, bool e) : failures(f), id_(std::move(i)), text(std::move(t)), enabled(e) {}
  std::string id() const override { return id_; }
  Status set_enabled(bool e) override {
    if (failures.should_fail("set_enabled:" + id_)) return make_error("injected failure");
    enabled = e;
    return {};
  }
  Status set_text(std::string t) override {
    if (failures.should_fail("set_text:" + id_)) return make_error("injected failure");
    text = std::move(t);
    return {};
  }
  // Accepts check items only, which is why the snapshot can treat each child as one.
  Status append(std::shared_ptr<CheckMenuItem> item) override {
    if (failures.should_fail("append:" + id_)) return make_error("injected failure");
    items.push_back(std::move(item));
    return {};
  }
  FailureSet& failures;
  std::string id_, text;
  bool enabled;
  std::vector<std::shared_ptr<CheckMenuItem>> items;
};

struct FakeSeparator final : Separator {};

struct FakeMenu final : Menu {
  std::vector<MenuEntry> entries;
};

// The cast is unchecked, so the item must have been made by HeadlessMenus::check_item; another
// CheckMenuItem class here would be undefined behaviour.
MenuSnapshotEntry snapshot_check(const CheckMenuItem& item) {
  const auto& c = static_cast<const FakeCheck&>(item);
  return {"check", c.id_, c.text, c.enabled, c.checked, {}};
}

}  // namespace

Result<std::shared_ptr<MenuItem>> HeadlessMenus::item(std::string id, std::string text, bool enabled) {
  // The key is built before id is moved into the item below.
  if (failures_.should_fail("item:" + id)) return make_error("injected failure: item " + id);
  return std::shared_ptr<MenuItem>(std::make_shared<FakeItem>(failures_, std::move(id), std::move(text), enabled));
}
Result<std::shared_ptr<CheckMenuItem>> HeadlessMenus::check_item(std::string id, std::string text, bool enabled,
                                                                 bool checked) {
  if (failures_.should_fail("check_item:" + id)) return make_error("injected failure: check item " + id);
  return std::shared_ptr<CheckMenuItem>(
      std::make_shared<FakeCheck>(failures_, std::move(id), std::move(text), enabled, checked));
}
// The caller gives no id, so creation fails under the plain name "submenu" for all submenus at
// once. The first one created gets the id "submenu-1", and later failures use keys such as
// "append:submenu-1". A failed creation uses up no number.
Result<std::shared_ptr<Submenu>> HeadlessMenus::submenu(std::string text, bool enabled) {
  if (failures_.should_fail("submenu")) return make_error("injected failure: submenu");
  return std::shared_ptr<Submenu>(
      std::make_shared<FakeSubmenu>(failures_, "submenu-" + std::to_string(next_id_++), std::move(text), enabled));
}
Result<std::shared_ptr<Separator>> HeadlessMenus::separator() {
  if (failures_.should_fail("separator")) return make_error("injected failure: separator");
  return std::shared_ptr<Separator>(std::make_shared<FakeSeparator>());
}
Result<std::shared_ptr<Menu>> HeadlessMenus::menu(std::vector<MenuEntry> entries) {
  if (failures_.should_fail("menu")) return make_error("injected failure: menu");
  auto menu = std::make_shared<FakeMenu>();
  menu->entries = std::move(entries);
  return std::shared_ptr<Menu>(menu);
}

// Copies the current state in menu order, so later changes to the items don't alter a snapshot
// already taken. The menu and its entries must come from HeadlessMenus, because the casts are
// unchecked.
std::vector<MenuSnapshotEntry> HeadlessMenus::snapshot(const Menu& menu) {
  std::vector<MenuSnapshotEntry> out;
  for (const auto& entry : static_cast<const FakeMenu&>(menu).entries) {
    if (auto* item = std::get_if<std::shared_ptr<MenuItem>>(&entry)) {
      const auto& i = static_cast<const FakeItem&>(**item);
      out.push_back({"item", i.id_, i.text, i.enabled, false, {}});
    } else if (auto* check = std::get_if<std::shared_ptr<CheckMenuItem>>(&entry)) {
      out.push_back(snapshot_check(**check));
    } else if (auto* sub = std::get_if<std::shared_ptr<Submenu>>(&entry)) {
      const auto& s = static_cast<const FakeSubmenu&>(**sub);
      // The id is left empty because it is generated from a counter; expected values then don't
      // depend on how many submenus were made before.
      MenuSnapshotEntry e{"submenu", "", s.text, s.enabled, false, {}};
      for (const auto& child : s.items) e.children.push_back(snapshot_check(*child));
      out.push_back(std::move(e));
    } else {
      out.push_back({"separator", "", "", false, false, {}});
    }
  }
  return out;
}

// ---- backend ----

HeadlessBackend::HeadlessBackend() = default;

Status HeadlessBackend::prepare(App&) {
  if (failures_.should_fail("prepare")) return make_error("injected failure: prepare");
  return {};
}

Result<std::shared_ptr<Window>> HeadlessBackend::create_window(App& app, const WindowConfig& config) {
  if (failures_.should_fail("create_window")) return make_error("injected failure: create_window");
  auto window = std::make_shared<HeadlessWindow>(app, config, failures_);
  // The map shares ownership with the caller, so a test can still inspect a closed window. A new
  // window with the same label replaces the old one here.
  windows_[config.label] = window;
  return std::shared_ptr<Window>(window);
}

std::shared_ptr<HeadlessWindow> HeadlessBackend::headless_window(const std::string& label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

int HeadlessBackend::run_loop(std::function<void()> ready) {
  {
    std::lock_guard l(m_);
    // Set before ready() runs, so on_loop_thread() already answers true inside it.
    loop_thread_ = std::this_thread::get_id();
  }
  ready();
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock l(m_);
      // Checking the condition under the lock means a job or exit code that arrived before the
      // wait is not missed.
      cv_.wait(l, [&] { return exit_code_.has_value() || !jobs_.empty(); });
      // Quitting drains the queue first: after quit(3) with two jobs waiting, both run, as do jobs
      // they post, and then 3 is returned.
      if (exit_code_ && jobs_.empty()) return *exit_code_;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Runs without the lock, since a job may call post() or quit(), which take the same
    // non-recursive mutex.
    job();
  }
}

void HeadlessBackend::quit(int code) {
  std::lock_guard l(m_);
  // The first code wins: quit(0) followed by quit(5) ends the loop with 0.
  if (!exit_code_) exit_code_ = code;
  cv_.notify_all();
}

std::optional<int> HeadlessBackend::exit_code() const {
  std::lock_guard l(m_);
  return exit_code_;
}

// Never runs the job inline, even on the loop thread; it waits for its turn in run_loop.
void HeadlessBackend::post(std::function<void()> job) {
  std::lock_guard l(m_);
  jobs_.push_back(std::move(job));
  cv_.notify_all();
}

bool HeadlessBackend::on_loop_thread() const {
  std::lock_guard l(m_);
  // Before run_loop starts, the stored id is the default one, which matches no running thread, so
  // the answer is false everywhere.
  return loop_thread_ == std::this_thread::get_id();
}

}  // namespace qv::fw::headless
