/*
 * Assembles the application from the parts a Builder collects, runs it on a platform backend, and
 * routes page commands and window events. Builder::build initialises the facilities, prepares the
 * backend and creates the windows in that order; run then hands the setup hook to the backend's
 * loop. A command from the page passes the origin check first and then goes either to the
 * dispatcher or, with the "plugin:" prefix, through the access check to a built-in namespace or a
 * facility. Page listeners are recorded by window label so that a reload can remove them.
 */
#include "app.hpp"

#include <cstdio>

#include "event_commands.hpp"
#include "facilities/app_commands.hpp"
#include "facilities/window_commands.hpp"

namespace qv::fw {

std::string command_not_found_text(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}
std::string command_not_allowed_text(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

App::App(std::unique_ptr<Backend> backend, Context context, ProcessInfo process)
    : backend_(std::move(backend)), context_(std::move(context)), process_(std::move(process)) {}

App::~App() = default;

std::shared_ptr<Window> App::window(std::string_view label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

// Null when the context has no icon. Otherwise the pointer refers into this App's context, so it
// must not outlive the App.
const RgbaImage* App::default_window_icon() const {
  return context_.default_window_icon ? &*context_.default_window_icon : nullptr;
}

void App::exit(int code) { backend_->quit(code); }

// The request is stored before quitting so that it can be read through restart_request() once the
// loop has ended. The inner block releases the lock before exit() calls into the backend.
void App::restart(RestartRequest request) {
  {
    std::lock_guard lock(restart_mutex_);
    restart_request_ = std::move(request);
  }
  exit(0);
}

std::optional<App::RestartRequest> App::restart_request() const {
  std::lock_guard lock(restart_mutex_);
  return restart_request_;
}

// Stops at the first failure, so facility_order_ names just the facilities that were initialised,
// in that order. No window exists yet at this point, and window() returns null for each label.
Status App::init_facilities() {
  for (auto& facility : facilities_) {
    const std::string name(facility->name());
    // A facility without an entry gets a default-constructed Json, so its init has to cope with
    // missing settings.
    const Json settings = context_.plugins.contains(name) ? context_.plugins[name] : Json();
    if (auto status = facility->init(*this, settings); !status)
      return make_error("failed to initialize plugin `" + name + "`: " + status.error().message);
    facility_order_.push_back(name);
  }
  return {};
}

Status App::create_windows() {
  for (const auto& config : context_.windows) {
    if (!config.create) continue;
    auto window = backend_->create_window(*this, config);
    if (!window) return window.error();
    // Labels have to be distinct, because emplace keeps the window already stored under a label.
    // The window is entered after create_window returns, so a lookup by label during creation does
    // not find it.
    windows_.emplace(config.label, window.value());
  }
  return {};
}

int App::run() {
  return backend_->run_loop([this] {
    if (!setup_) return;
    if (auto status = setup_(*this); !status) {
      die("Failed to setup app: error encountered during setup hook: " + status.error().message, 101);
    }
  });
}

void App::dispatch_window_event(Window& window, WindowEvent& event) {
  // Handlers run in the order they were added and receive the event by mutable reference, so a
  // change they make shows in what the page is sent below.
  for (auto& handler : window_handlers_) handler(window, event);
  // The page hears its window's focus, size and position changes (window.hpp).
  switch (event.kind) {
    case WindowEvent::Kind::Focused:
      (void)events_.emit_to(window.label(), event.focused ? kWindowFocusEvent : kWindowBlurEvent, Json());
      break;
    case WindowEvent::Kind::Resized:
      (void)events_.emit_to(window.label(), kWindowResizedEvent, {{"width", event.width}, {"height", event.height}});
      break;
    case WindowEvent::Kind::Moved:
      (void)events_.emit_to(window.label(), kWindowMovedEvent, {{"x", event.x}, {"y", event.y}});
      break;
    default:
      break;
  }
}

void App::handle_invoke(Invocation invocation) {
  invocation.app = this;
  // Only the application's own pages may call anything; a page from elsewhere
  // that ended up in the view gets nothing.
  if (invocation.origin != application_origin()) {
    invocation.responder->reject(command_not_allowed_text(invocation.command));
    return;
  }
  if (invocation.command.starts_with("plugin:")) {
    handle_facility_command(invocation);
    return;
  }
  // A dispatcher returns false for a command it does not take. The answered() test prevents a
  // second answer if it has already replied.
  if (!dispatcher_ || !dispatcher_(invocation)) {
    if (!invocation.responder->answered())
      invocation.responder->reject(command_not_found_text(invocation.command));
  }
}

// The name must start with "plugin:", which handle_invoke has checked; the 7 below is the length
// of that prefix. In "plugin:window|close" the bar is at 13, giving facility "window" and command
// "close". Both are views into invocation.command, which must stay unchanged while they are in
// use.
bool App::handle_facility_command(Invocation& invocation) {
  const std::string& full = invocation.command;
  auto bar = full.find('|');
  if (bar == std::string::npos) {
    invocation.responder->reject(command_not_found_text(full));
    return false;
  }
  std::string_view facility_name(full.data() + 7, bar - 7);
  std::string_view command(full.data() + bar + 1, full.size() - bar - 1);
  const bool local = invocation.origin == application_origin();
  // Without an access check everything is refused. The check comes before the lookup, so a command
  // that is not granted is answered as not allowed whether or not it exists.
  bool allowed = context_.access_check && context_.access_check(full, invocation.window_label, local);
  if (!allowed) {
    invocation.responder->reject(command_not_allowed_text(full));
    return false;
  }
  // The framework's own namespaces; granted commands nothing implements are not found.
  using BuiltIn = bool (*)(App&, std::string_view, Invocation&);
  const std::pair<std::string_view, BuiltIn> built_ins[] = {
      {"event", handle_event_command}, {"window", handle_window_command}, {"app", handle_app_command}};
  // A matching built-in name always returns from this loop, so a facility registered as "event",
  // "window" or "app" would never receive commands.
  for (const auto& [name, handler] : built_ins) {
    if (facility_name != name) continue;
    if (handler(*this, command, invocation)) return true;
    if (!invocation.responder->answered()) invocation.responder->reject(command_not_found_text(full));
    return false;
  }
  for (auto& facility : facilities_) {
    if (facility->name() != facility_name) continue;
    if (facility->handle(command, invocation)) return true;
    break;
  }
  if (!invocation.responder->answered()) invocation.responder->reject(command_not_found_text(full));
  return false;
}

// The id must be the one events_ knows for this event, since page_reloaded passes both to
// unlisten.
void App::track_page_listener(std::string_view label, std::string_view event, std::uint64_t id) {
  std::lock_guard lock(page_listeners_mutex_);
  page_listeners_.emplace(std::string(label), std::make_pair(std::string(event), id));
}

// Listeners of the previous page would otherwise stay registered after a reload. They are copied
// and erased under the lock, so a second reload does not remove them again, and unlisten and the
// facilities are called after it is released.
void App::page_reloaded(std::string_view label) {
  std::vector<std::pair<std::string, std::uint64_t>> stale;
  {
    std::lock_guard lock(page_listeners_mutex_);
    auto [first, last] = page_listeners_.equal_range(label);
    for (auto it = first; it != last; ++it) stale.push_back(it->second);
    page_listeners_.erase(first, last);
  }
  for (const auto& [event, id] : stale) events_.unlisten(event, id);
  for (auto& facility : facilities_) facility->page_reloaded(label);
}

// The order of these calls is the order of initialisation and of lookup by name. Facilities and
// window handlers accumulate, whereas a second invoke_handler or setup replaces the first.
Builder& Builder::facility(std::unique_ptr<Facility> facility) {
  facilities_.push_back(std::move(facility));
  return *this;
}
Builder& Builder::invoke_handler(Dispatcher dispatcher) {
  dispatcher_ = std::move(dispatcher);
  return *this;
}
Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}
Builder& Builder::on_window_event(WindowEventHandler handler) {
  window_handlers_.push_back(std::move(handler));
  return *this;
}

// The collected parts are moved into the App before init_facilities iterates over them, so a
// Builder serves for one build. If a step fails, its error is returned, the later steps do not run
// and the unfinished App is destroyed.
Result<std::unique_ptr<App>> Builder::build(std::unique_ptr<Backend> backend, Context context,
                                            ProcessInfo process) {
  auto app = std::make_unique<App>(std::move(backend), std::move(context), std::move(process));
  app->facilities_ = std::move(facilities_);
  app->dispatcher_ = std::move(dispatcher_);
  app->setup_ = std::move(setup_);
  app->window_handlers_ = std::move(window_handlers_);
  if (auto status = app->init_facilities(); !status) return status.error();
  if (auto status = app->backend_->prepare(*app); !status) return status.error();
  if (auto status = app->create_windows(); !status) return status.error();
  return app;
}

}  // namespace qv::fw
