/*
 * Turns a page's command name into a call on the window its `label` names, and answers the
 * invocation with the outcome. Two tables pair names with member functions for commands that need
 * only the label; request_user_attention stands apart because it also reads `value`. A known name
 * returns true even when the call was rejected, so false means only that the name is unknown here.
 */
#include "window_commands.hpp"

#include <utility>

#include "arg_lists.hpp"
#include "framework/core/app.hpp"

namespace qv::fw {

namespace {

using Query = Result<bool> (Window::*)();
using Action = Status (Window::*)();

constexpr std::pair<std::string_view, Query> kQueries[] = {
    {"is_focused", &Window::is_focused},
    {"is_visible", &Window::is_visible},
    {"is_minimized", &Window::is_minimized},
    {"is_maximized", &Window::is_maximized},
};

constexpr std::pair<std::string_view, Action> kActions[] = {
    {"show", &Window::show},
    {"unminimize", &Window::unminimize},
    {"set_focus", &Window::set_focus},
    {"minimize", &Window::minimize},
    {"toggle_maximize", &Window::toggle_maximize},
    {"start_dragging", &Window::start_dragging},
    {"close", &Window::close},
};

void answer(Invocation& invocation, const Status& status) {
  if (status) invocation.responder->resolve(nullptr);
  else invocation.responder->reject(status.error().message);
}

// On null the callers stop without answering; a label that matches no window has already been
// rejected here.
std::shared_ptr<Window> target_window(App& app, Invocation& invocation) {
  ArgReader args(invocation);
  auto label = args.text("label");
  if (!label) return nullptr;
  auto window = app.window(*label);
  if (!window) invocation.responder->reject("window not found: " + *label);
  return window;
}

void request_attention(Window& window, Invocation& invocation) {
  // No value asks for nothing (other platforms cancel an earlier request with it).
  const Json* value = invocation.args.contains("value") ? &invocation.args["value"] : nullptr;
  // A missing `value` and an explicit null take the same path and resolve without calling the
  // window.
  if (!value || value->is_null()) {
    invocation.responder->resolve(nullptr);
    return;
  }
  const Json* type = value->is_object() && value->contains("type") ? &(*value)["type"] : nullptr;
  // The match is exact: {type: "critical"} is rejected, and so is the bare string "Critical",
  // because `type` stays null for anything but an object.
  if (!type || !type->is_string() || (*type != "Informational" && *type != "Critical")) {
    reject_arg(invocation, "value", "expected {type: \"Informational\"} or {type: \"Critical\"}");
    return;
  }
  answer(invocation,
         window.request_user_attention(*type == "Critical" ? Attention::Critical : Attention::Informational));
}

}  // namespace

bool handle_window_command(App& app, std::string_view command, Invocation& invocation) {
  for (const auto& [name, query] : kQueries) {
    // Names are compared before the label is read, so an unknown command leaves the invocation
    // unanswered for the caller.
    if (name != command) continue;
    auto window = target_window(app, invocation);
    if (!window) return true;
    auto result = ((*window).*query)();
    if (result) invocation.responder->resolve(result.value());
    else invocation.responder->reject(result.error().message);
    return true;
  }
  for (const auto& [name, action] : kActions) {
    if (name != command) continue;
    auto window = target_window(app, invocation);
    if (window) answer(invocation, ((*window).*action)());
    return true;
  }
  if (command == "request_user_attention") {
    if (auto window = target_window(app, invocation)) request_attention(*window, invocation);
    return true;
  }
  return false;
}

}  // namespace qv::fw
