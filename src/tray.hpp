// The tray icon with its presence menu: show, presence, log-out and quit.
#pragma once

#include <memory>
#include <string_view>

#include "framework/core/app.hpp"
#include "framework/core/menu.hpp"
#include "framework/core/tray.hpp"

namespace qv::shell {

// Handles the page's tray-state command and the presence items work on.
struct TrayMenuState {
  std::shared_ptr<fw::Submenu> presence_submenu;
  std::shared_ptr<fw::MenuItem> logout;
  std::shared_ptr<fw::CheckMenuItem> online, idle, dnd, offline;
};

fw::Status setup_tray(fw::App& app);
void handle_tray_icon_event(fw::App& app, const fw::TrayIconEvent& event);
void handle_tray_menu_event(fw::App& app, const fw::MenuEvent& event);
// Leaves exactly one presence checked; an unknown text counts as "online".
fw::Status apply_presence_to_tray(const TrayMenuState& state, std::string_view presence);
void show_main_window(fw::App& app);

}  // namespace qv::shell
