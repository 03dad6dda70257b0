// The application: built by Builder from facilities, a dispatcher, a set-up step and
// window-event handlers, then run on a backend's event loop.
#pragma once

#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend.hpp"
#include "context.hpp"
#include "events.hpp"
#include "facility.hpp"
#include "invoke.hpp"
#include "process.hpp"
#include "result.hpp"
#include "state.hpp"
#include "task_runtime.hpp"
#include "window.hpp"

namespace qv::fw {

class App;
using SetupHook = std::function<Status(App&)>;
using WindowEventHandler = std::function<void(Window&, WindowEvent&)>;

class App {
 public:
  App(std::unique_ptr<Backend> backend, Context context, ProcessInfo process);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  std::shared_ptr<Window> window(std::string_view label) const;
  StateRegistry& state() { return state_; }
  EventBus& events() { return events_; }
  const Context& context() const { return context_; }
  const ProcessInfo& process() const { return process_; }
  Backend& backend() { return *backend_; }
  TrayService& tray() { return backend_->tray(); }
  MenuService& menus() { return backend_->menus(); }
  const RgbaImage* default_window_icon() const;
  std::string application_origin() const { return backend_->application_origin(); }
  // Where the native commands run as tasks, and their blocking steps.
  TaskRuntime& runtime() { return runtime_; }
  SaveDialog& save_dialog() { return backend_->save_dialog(); }
  UrlLauncher& url_launcher() { return backend_->url_launcher(); }

  // Asks the event loop to end; run() then returns `code`.
  void exit(int code);

  // Ends the loop like exit(0), and asks whoever runs the app to start
  // `executable` with `arguments` once the platform has shut down cleanly
  // (web storage written out, child processes gone).
  struct RestartRequest {
    std::filesystem::path executable;
    std::vector<std::string> arguments;
  };
  void restart(RestartRequest request);
  std::optional<RestartRequest> restart_request() const;
  void post(std::function<void()> job) { backend_->post(std::move(job)); }

  // Runs `job` on the loop thread and waits for its result (directly when already there).
  template <class F>
  auto run_on_loop(F job) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    if (backend_->on_loop_thread()) return job();
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(job));
    auto future = task->get_future();
    backend_->post([task] { (*task)(); });
    return future.get();
  }

  // Facilities in the order they were initialised.
  const std::vector<std::string>& facility_order() const { return facility_order_; }
  template <class F>
  F* facility() const {
    for (const auto& f : facilities_)
      if (auto* typed = dynamic_cast<F*>(f.get())) return typed;
    return nullptr;
  }

  // Runs the event loop; the set-up step runs once when it is ready. A failing
  // set-up step ends the process. Returns the exit code given to exit().
  int run();

  // Called by backends.
  void dispatch_window_event(Window& window, WindowEvent& event);
  void handle_invoke(Invocation invocation);
  // A window's page started loading anew: its old listeners have nobody to call.
  void page_reloaded(std::string_view label);
  void track_page_listener(std::string_view label, std::string_view event, std::uint64_t id);

 private:
  friend class Builder;
  Status init_facilities();
  Status create_windows();
  bool handle_facility_command(Invocation& invocation);

  std::unique_ptr<Backend> backend_;
  Context context_;
  ProcessInfo process_;
  StateRegistry state_;
  EventBus events_;
  std::vector<std::unique_ptr<Facility>> facilities_;
  std::vector<std::string> facility_order_;
  Dispatcher dispatcher_;
  SetupHook setup_;
  std::vector<WindowEventHandler> window_handlers_;
  std::map<std::string, std::shared_ptr<Window>, std::less<>> windows_;
  std::mutex page_listeners_mutex_;
  mutable std::mutex restart_mutex_;
  std::optional<RestartRequest> restart_request_;
  std::multimap<std::string, std::pair<std::string, std::uint64_t>, std::less<>> page_listeners_;
  // Last, so running tasks finish before anything they use goes away.
  TaskRuntime runtime_;
};

class Builder {
 public:
  static Builder default_builder() { return Builder(); }

  Builder& facility(std::unique_ptr<Facility> facility);
  // Exactly one dispatcher; a second call replaces the first.
  Builder& invoke_handler(Dispatcher dispatcher);
  Builder& setup(SetupHook hook);
  Builder& on_window_event(WindowEventHandler handler);

  // Initialises the facilities in registration order, prepares the backend and
  // creates the context's windows.
  Result<std::unique_ptr<App>> build(std::unique_ptr<Backend> backend, Context context, ProcessInfo process);

 private:
  std::vector<std::unique_ptr<Facility>> facilities_;
  Dispatcher dispatcher_;
  SetupHook setup_;
  std::vector<WindowEventHandler> window_handlers_;
};

// Texts of the framework's own rejections.
std::string command_not_found_text(std::string_view command);
std::string command_not_allowed_text(std::string_view command);

}  // namespace qv::fw
