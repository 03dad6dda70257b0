// Recording fakes of the facilities' platform services for the headless
// backend. Each can be made to fail through the backend's FailureSet:
//   "notifications.server"  no notification server
//   "notifications.show"    the server refuses the notification
//   "shortcuts.grab:<canonical accelerator>"  the system refuses that grab
//   "autostart.is_enabled", "autostart.enable", "autostart.disable"
//   "instances.accept"      this process cannot become the running one
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/autostart_service.hpp"
#include "framework/core/global_shortcut_service.hpp"
#include "framework/core/instance_service.hpp"
#include "framework/core/notification_service.hpp"

namespace qv::fw::headless {

class FailureSet;

class FakeNotifications final : public NotificationService {
 public:
  explicit FakeNotifications(FailureSet& failures) : failures_(failures) {}
  void server_info(InfoCallback done) override;
  void show(const NotificationRequest& request, ShowCallback done) override;
  void set_listener(Listener listener) override;

  // Test controls.
  NotificationServerInfo info{true, true};
  std::vector<NotificationRequest> shown() const;
  std::uint32_t last_id() const;
  // What the server reports when the user picks an action or the notification goes away.
  void invoke_action(std::uint32_t id, const std::string& key);
  void close(std::uint32_t id);

 private:
  FailureSet& failures_;
  mutable std::mutex m_;
  std::vector<NotificationRequest> shown_;
  std::uint32_t next_id_ = 1;
  Listener listener_;
};

class FakeShortcuts final : public GlobalShortcutService {
 public:
  explicit FakeShortcuts(FailureSet& failures) : failures_(failures) {}
  void grab(const Accelerator& accelerator, Handler handler, std::function<void(Status)> done) override;
  void release(const Accelerator& accelerator) override;

  // Test controls. Canonical accelerator texts.
  std::vector<std::string> grabbed() const;
  std::vector<std::string> operations() const;  // "grab:<a>", "release:<a>"
  // A key event as the system would report it for a grabbed combination.
  void key(const std::string& canonical, ShortcutState state);

 private:
  FailureSet& failures_;
  mutable std::mutex m_;
  std::map<std::string, Handler> grabbed_;
  std::vector<std::string> ops_;
};

class FakeAutostart final : public AutostartService {
 public:
  explicit FakeAutostart(FailureSet& failures) : failures_(failures) {}
  Result<bool> is_enabled(const AutostartEntry& entry) override;
  Status enable(const AutostartEntry& entry) override;
  Status disable(const AutostartEntry& entry) override;

  // The entry the system would start at sign-in, by identifier.
  std::optional<AutostartEntry> entry(const std::string& identifier) const;

 private:
  FailureSet& failures_;
  mutable std::mutex m_;
  std::map<std::string, AutostartEntry> entries_;
};

class FakeInstances final : public InstanceService {
 public:
  explicit FakeInstances(FailureSet& failures) : failures_(failures) {}
  bool hand_over(const std::string& identifier, const std::vector<std::string>& argv) override;
  Status accept(const std::string& identifier, Receiver receive) override;

  // Test controls: whether another process of the application runs already.
  bool another_running = false;
  std::vector<std::vector<std::string>> handed_over() const;
  bool accepting() const;
  // A later process's command line arriving.
  void arrive(std::vector<std::string> argv);

 private:
  FailureSet& failures_;
  mutable std::mutex m_;
  std::vector<std::vector<std::string>> handed_over_;
  Receiver receiver_;
};

}  // namespace qv::fw::headless
