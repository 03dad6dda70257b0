// The framework's own window commands for the page, "plugin:window|<command>",
// each with `label`, acting on the window of that label:
//   is_focused, is_visible, is_minimized, is_maximized -> boolean
//   show, unminimize, set_focus, minimize, toggle_maximize, start_dragging,
//   close (a close request, which the window-event handlers may prevent) -> null
//   request_user_attention {label, value: {type: "Informational"|"Critical"} or null} -> null
// Every other window command is not implemented.
#pragma once

#include <string_view>

#include "framework/core/invoke.hpp"

namespace qv::fw {

class App;

bool handle_window_command(App& app, std::string_view command, Invocation& invocation);

}  // namespace qv::fw
