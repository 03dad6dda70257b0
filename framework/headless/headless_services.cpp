/*
 * Stands in for the desktop's notification, shortcut, autostart and instance services by keeping
 * requests in memory, where a test can read them back. Operations that can be made to fail ask the
 * shared FailureSet first and report an error instead of storing the request. Test-side calls then
 * play the system's part by running the callbacks the program registered. Each object guards its
 * records with its own mutex and runs callbacks after releasing it, so a callback may call back
 * into the same object.
 */
#include "headless_services.hpp"

#include "headless.hpp"

namespace qv::fw::headless {

void FakeNotifications::server_info(InfoCallback done) {
  if (failures_.should_fail("notifications.server")) return done(make_error("no notification server"));
  done(info);
}

void FakeNotifications::show(const NotificationRequest& request, ShowCallback done) {
  if (failures_.should_fail("notifications.show")) return done(make_error("injected failure: notifications.show"));
  std::uint32_t id;
  {
    // Record and id are taken under one lock, so they stay in step: the first accepted request
    // gets id 1 and sits at index 0 of shown_.
    std::lock_guard l(m_);
    shown_.push_back(request);
    id = next_id_++;
  }
  done(id);
}

void FakeNotifications::set_listener(Listener listener) {
  std::lock_guard l(m_);
  listener_ = std::move(listener);
}

std::vector<NotificationRequest> FakeNotifications::shown() const {
  std::lock_guard l(m_);
  return shown_;
}

std::uint32_t FakeNotifications::last_id() const {
  std::lock_guard l(m_);
  // Gives 0 until a request has been accepted, because ids start at 1 and a refused request takes
  // none.
  return next_id_ - 1;
}

void FakeNotifications::invoke_action(std::uint32_t id, const std::string& key) {
  Listener listener;
  {
    std::lock_guard l(m_);
    // Works on a copy so the listener runs unlocked; it may call show() or set_listener(), which
    // would otherwise wait on the mutex held here.
    listener = listener_;
  }
  if (listener.action) listener.action(id, key);
}

// The id is passed on unchecked, and shown_ keeps its record of the closed notification.
void FakeNotifications::close(std::uint32_t id) {
  Listener listener;
  {
    std::lock_guard l(m_);
    listener = listener_;
  }
  if (listener.closed) listener.closed(id);
}

void FakeShortcuts::grab(const Accelerator& accelerator, Handler handler, std::function<void(Status)> done) {
  const std::string canonical = accelerator.canonical();
  {
    std::lock_guard l(m_);
    // Logged before the failure check, so operations() lists a refused grab too, while grabbed_
    // stays as it was.
    ops_.push_back("grab:" + canonical);
  }
  if (failures_.should_fail("shortcuts.grab:" + canonical))
    return done(make_error("injected failure: grab " + canonical));
  {
    std::lock_guard l(m_);
    // Grabbing the same combination again replaces its handler. It is stored before done runs, so
    // done may already send a key.
    grabbed_[canonical] = std::move(handler);
  }
  done({});
}

void FakeShortcuts::release(const Accelerator& accelerator) {
  std::lock_guard l(m_);
  ops_.push_back("release:" + accelerator.canonical());
  // Releasing a combination that is not held is still logged and otherwise changes nothing.
  grabbed_.erase(accelerator.canonical());
}

std::vector<std::string> FakeShortcuts::grabbed() const {
  std::lock_guard l(m_);
  std::vector<std::string> out;
  // Comes out sorted by text, as the map is ordered; operations() keeps the order of the calls.
  for (const auto& [canonical, handler] : grabbed_) out.push_back(canonical);
  return out;
}

std::vector<std::string> FakeShortcuts::operations() const {
  std::lock_guard l(m_);
  return ops_;
}

void FakeShortcuts::key(const std::string& canonical, ShortcutState state) {
  Handler handler;
  {
    std::lock_guard l(m_);
    auto it = grabbed_.find(canonical);
    // Keys nobody holds are dropped, as are those that arrive after a release.
    if (it == grabbed_.end()) return;
    handler = it->second;
  }
  handler(state);
}

Result<bool> FakeAutostart::is_enabled(const AutostartEntry& entry) {
  if (failures_.should_fail("autostart.is_enabled")) return make_error("injected failure: autostart.is_enabled");
  std::lock_guard l(m_);
  return entries_.count(entry.identifier) > 0;
}

Status FakeAutostart::enable(const AutostartEntry& entry) {
  if (failures_.should_fail("autostart.enable")) return make_error("injected failure: autostart.enable");
  std::lock_guard l(m_);
  entries_[entry.identifier] = entry;
  return {};
}

Status FakeAutostart::disable(const AutostartEntry& entry) {
  if (failures_.should_fail("autostart.disable")) return make_error("injected failure: autostart.disable");
  std::lock_guard l(m_);
  // Disabling an entry that was never enabled also succeeds.
  entries_.erase(entry.identifier);
  return {};
}

std::optional<AutostartEntry> FakeAutostart::entry(const std::string& identifier) const {
  std::lock_guard l(m_);
  auto it = entries_.find(identifier);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

bool FakeInstances::hand_over(const std::string&, const std::vector<std::string>& argv) {
  std::lock_guard l(m_);
  // Recorded whatever the answer is, so handed_over() includes attempts made while no other
  // process was running.
  handed_over_.push_back(argv);
  return another_running;
}

Status FakeInstances::accept(const std::string&, Receiver receive) {
  if (failures_.should_fail("instances.accept")) return make_error("injected failure: instances.accept");
  std::lock_guard l(m_);
  receiver_ = std::move(receive);
  return {};
}

std::vector<std::vector<std::string>> FakeInstances::handed_over() const {
  std::lock_guard l(m_);
  return handed_over_;
}

bool FakeInstances::accepting() const {
  std::lock_guard l(m_);
  return static_cast<bool>(receiver_);
}

void FakeInstances::arrive(std::vector<std::string> argv) {
  Receiver receiver;
  {
    std::lock_guard l(m_);
    receiver = receiver_;
  }
  // Without a successful accept() there is no receiver, and the command line is dropped.
  if (receiver) receiver(std::move(argv));
}

}  // namespace qv::fw::headless
