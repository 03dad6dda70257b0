#include "capability.hpp"

#include <algorithm>
#include <utility>

namespace qv::ctx {

namespace {

// What the capability grants, facility by facility.
const std::vector<std::pair<const char*, std::vector<const char*>>>& grants() {
  static const std::vector<std::pair<const char*, std::vector<const char*>>> table = {
      {"app", {"bundle_type", "framework_version", "identifier", "name", "register_listener", "remove_listener",
               "version"}},
      {"autostart", {"disable", "enable", "is_enabled"}},
      {"deep-link", {"get_current"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"global-shortcut", {"is_registered", "register", "unregister"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup",
                "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
                "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
                "set_text", "text"}},
      {"notification", {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
                        "get_pending", "is_permission_granted", "list_channels", "notify", "permission_state",
                        "register_action_types", "register_listener", "remove_active", "request_permission",
                        "show"}},
      {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
                "resolve_directory"}},
      {"resources", {"close"}},
      {"tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
                "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
      {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"window", {"available_monitors", "close", "current_monitor", "cursor_position", "get_all_windows",
                  "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable",
                  "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
                  "is_minimizable", "is_minimized", "is_resizable", "is_visible", "minimize", "monitor_from_point",
                  "outer_position", "outer_size", "primary_monitor", "request_user_attention", "scale_factor",
                  "set_focus", "show", "start_dragging", "theme", "title", "toggle_maximize", "unminimize"}},
  };
  return table;
}

}  // namespace

const std::vector<std::string>& allowed_commands() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> out;
    for (const auto& [facility, commands] : grants())
      for (const char* command : commands) out.push_back(std::string("plugin:") + facility + "|" + command);
    std::sort(out.begin(), out.end());
    return out;
  }();
  return keys;
}

bool is_command_allowed(std::string_view command, std::string_view window_label, bool local_origin) {
  if (!local_origin || window_label != "main") return false;
  const auto& keys = allowed_commands();
  return std::binary_search(keys.begin(), keys.end(), command,
                            [](const auto& a, const auto& b) { return std::string_view(a) < std::string_view(b); });
}

}  // namespace qv::ctx
