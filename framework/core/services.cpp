// What a backend without a platform half for a facility answers.
#include "backend.hpp"

namespace qv::fw {

namespace {

// Joins a plural phrase to a fixed ending, so "global shortcuts" gives "global shortcuts are not
// available on this platform". The Error converts implicitly to both Status and Result.
Error unavailable(const char* what) { return make_error(std::string(what) + " are not available on this platform"); }

struct NoNotifications final : NotificationService {
  void server_info(InfoCallback done) override { done(unavailable("desktop notifications")); }
  void show(const NotificationRequest&, ShowCallback done) override { done(unavailable("desktop notifications")); }
  // Drops the listener, so it is never called.
  void set_listener(Listener) override {}
};

struct NoShortcuts final : GlobalShortcutService {
  void grab(const Accelerator&, Handler, std::function<void(Status)> done) override {
    done(unavailable("global shortcuts"));
  }
  void release(const Accelerator&) override {}
};

struct NoAutostart final : AutostartService {
  Result<bool> is_enabled(const AutostartEntry&) override { return unavailable("sign-in entries"); }
  Status enable(const AutostartEntry&) override { return unavailable("sign-in entries"); }
  Status disable(const AutostartEntry&) override { return unavailable("sign-in entries"); }
};

struct NoInstances final : InstanceService {
  bool hand_over(const std::string&, const std::vector<std::string>&) override { return false; }
  Status accept(const std::string&, Receiver) override { return {}; }
};

}  // namespace

// The static is built on the first call and shared by the backends that don't override this
// method, which works because it holds no state.
NotificationService& Backend::notifications() {
  static NoNotifications none;
  return none;
}
GlobalShortcutService& Backend::global_shortcuts() {
  static NoShortcuts none;
  return none;
}
AutostartService& Backend::autostart() {
  static NoAutostart none;
  return none;
}
InstanceService& Backend::instances() {
  static NoInstances none;
  return none;
}

}  // namespace qv::fw
