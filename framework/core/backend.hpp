// A platform backend: the event loop, windows with their web views, tray and menus.
// One per process; the headless backend drives tests, the Qt backend runs on Linux.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "autostart_service.hpp"
#include "context.hpp"
#include "global_shortcut_service.hpp"
#include "instance_service.hpp"
#include "menu.hpp"
#include "notification_service.hpp"
#include "result.hpp"
#include "transfer_services.hpp"
#include "tray.hpp"
#include "window.hpp"

namespace qv::fw {

class App;

class Backend {
 public:
  virtual ~Backend() = default;

  // The origin the embedded assets are served from; the one origin the
  // framework trusts with commands.
  virtual std::string application_origin() const = 0;

  // Called once on the loop thread before any window exists.
  virtual Status prepare(App& app) = 0;
  virtual Result<std::shared_ptr<Window>> create_window(App& app, const WindowConfig& config) = 0;

  // Runs the loop on the calling thread. `ready` runs once when the loop is
  // ready. Returns the code given to quit().
  virtual int run_loop(std::function<void()> ready) = 0;
  virtual void quit(int code) = 0;
  // Runs `job` on the loop thread, from any thread.
  virtual void post(std::function<void()> job) = 0;
  virtual bool on_loop_thread() const = 0;

  virtual TrayService& tray() = 0;
  virtual MenuService& menus() = 0;

  // Platform services of the facilities. The defaults refuse every request
  // with a text saying the platform has no such service.
  virtual NotificationService& notifications();
  virtual GlobalShortcutService& global_shortcuts();
  virtual AutostartService& autostart();
  virtual InstanceService& instances();
  // Platform services of the transfer commands (transfer_services.hpp).
  virtual SaveDialog& save_dialog();
  virtual UrlLauncher& url_launcher();

  // After the loop ended: release views and storage in the order the platform needs.
  virtual void shutdown() {}
};

}  // namespace qv::fw
