// The tray icon with its presence menu: show, presence, log-out and quit.
#pragma once

#include <memory>
#include <string_view>

#include "framework/core/app.hpp"
#include "framework/core/menu.hpp"
#include "framework/core/tray.hpp"

namespace qv::shell {

// Handles the page's tray-state command works on: flags, presence marks and texts.
struct TrayMenuState {
  std::shared_ptr<fw::Submenu> presence_submenu;
  std::shared_ptr<fw::MenuItem> logout;
  std::shared_ptr<fw::CheckMenuItem> online, idle, dnd, offline;
  std::shared_ptr<fw::MenuItem> show, quit;
};

// The item texts in one interface language of the page.
struct TrayTexts {
  const char *show, *presence, *online, *idle, *dnd, *offline, *logout, *quit;
};

// The texts for a language code the page sends ("tr", "en"); null for any other.
const TrayTexts* tray_texts(std::string_view language);

fw::Status setup_tray(fw::App& app);
void handle_tray_icon_event(fw::App& app, const fw::TrayIconEvent& event);
void handle_tray_menu_event(fw::App& app, const fw::MenuEvent& event);
// Leaves exactly one presence checked; an unknown text counts as "online".
fw::Status apply_presence_to_tray(const TrayMenuState& state, std::string_view presence);
// Relabels every item; stops at the first failure.
fw::Status apply_texts_to_tray(const TrayMenuState& state, const TrayTexts& texts);
void show_main_window(fw::App& app);

}  // namespace qv::shell
