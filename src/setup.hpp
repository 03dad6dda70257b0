// The one-time set-up step and the window-event handler.
#pragma once

#include <string>
#include <vector>

#include "framework/core/app.hpp"

namespace qv::shell {

inline constexpr const char* kHiddenFlag = "--hidden";
inline constexpr const char* kMainWindow = "main";

// True when any argument, the program path included, is exactly "--hidden".
bool has_hidden_flag(const std::vector<std::string>& argv);

// Takes the window out of sight. Without a tray host a hidden window could not
// be brought back, so it is minimised instead.
fw::Status conceal_window(fw::App& app, fw::Window& window);

fw::Status setup_app(fw::App& app);
void handle_window_event(fw::Window& window, fw::WindowEvent& event);

}  // namespace qv::shell
