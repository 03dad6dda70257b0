/*
 * Decides which commands a window may call. The catalogue lists each namespace's commands with
 * their permissions, and the main capability names the permissions granted. Resolving expands
 * those names, through nested default sets, into a table keyed by command name and local or remote
 * context, and is_command_allowed looks there and matches the window label. Catalogue, capability
 * and table are each built once, on first use, and only read afterwards. A command without an
 * entry is refused.
 */
#include "capability.hpp"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace qv::ctx {

namespace {

// Permission names use dashes while commands keep their underscores: "is_enabled" is granted by
// "allow-is-enabled".
std::string dashed(std::string_view command) {
  std::string out(command);
  std::replace(out.begin(), out.end(), '_', '-');
  return out;
}

// A manifest whose commands each have an allow- and a deny- permission, with a
// default set of the allow- permissions of `defaults`.
Manifest manifest(const std::vector<std::string>& commands, const std::vector<std::string>& defaults) {
  Manifest m;
  for (const auto& command : commands) {
    m.permissions.emplace("allow-" + dashed(command), Permission{"allow-" + dashed(command), {command}, {}});
    m.permissions.emplace("deny-" + dashed(command), Permission{"deny-" + dashed(command), {}, {command}});
  }
  PermissionSet set{"default", "", {}};
  for (const auto& command : defaults) {
    // A default naming a command that is not in the list is a mistake in the tables below, and it
    // surfaces as an exception when the catalogue is first built.
    if (std::find(commands.begin(), commands.end(), command) == commands.end())
      throw std::logic_error("default permission of an unknown command: " + command);
    // Stored without a namespace; expand later resolves the name within the manifest that holds
    // the set.
    set.permissions.push_back("allow-" + dashed(command));
  }
  m.default_set = std::move(set);
  return m;
}

// For namespaces whose default set grants every command they have.
Manifest manifest_all_default(const std::vector<std::string>& commands) { return manifest(commands, commands); }

Catalogue build_catalogue() {
  Catalogue c;
  c["autostart"] = manifest({"disable", "enable", "is_enabled"}, {"enable", "disable", "is_enabled"});

  // This namespace has no commands of its own. Its default set points to the defaults of other
  // namespaces, so its members are written with their full names.
  Manifest core;
  core.default_set = PermissionSet{"default", "", {"core:path:default", "core:event:default", "core:window:default",
                                                   "core:webview:default", "core:app:default", "core:image:default",
                                                   "core:resources:default", "core:menu:default", "core:tray:default"}};
  c["core"] = std::move(core);

  // The first list is all that can be granted, the second what the default grants. "show", "hide"
  // and "set_theme", for example, need a permission of their own.
  c["core:app"] = manifest(
      {"version", "name", "framework_version", "identifier", "bundle_type", "register_listener", "remove_listener",
       "show", "hide", "default_window_icon", "set_theme", "data_store_identifiers", "remove_data_store",
       "set_dock_visibility"},
      {"version", "name", "framework_version", "identifier", "bundle_type", "register_listener", "remove_listener"});
  c["core:event"] = manifest_all_default({"emit", "emit_to", "listen", "unlisten"});
  c["core:image"] = manifest_all_default({"from_bytes", "from_path", "new", "rgba", "size"});
  c["core:menu"] = manifest_all_default(
      {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup", "prepend",
       "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp", "set_as_window_menu",
       "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon", "set_text", "text"});
  c["core:path"] = manifest_all_default(
      {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"});
  c["core:resources"] = manifest_all_default({"close"});
  c["core:tray"] = manifest_all_default({"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
                                         "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title",
                                         "set_tooltip", "set_visible"});
  // The default covers the webview list, position, size and the devtools toggle; creating, closing
  // or moving a webview must be granted by name.
  c["core:webview"] = manifest(
      {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools", "create_webview",
       "create_webview_window", "webview_close", "webview_show", "webview_hide", "set_webview_size",
       "set_webview_position", "set_webview_focus", "set_webview_zoom", "set_webview_background_color",
       "set_webview_auto_resize", "reparent", "clear_all_browsing_data", "print"},
      {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"});
  // The default consists mostly of queries. Actions such as "close" or "minimize" are known here
  // but come only from the single permissions in main_capability.
  c["core:window"] = manifest(
      {// what the capability grants
       "available_monitors", "close", "current_monitor", "cursor_position", "get_all_windows", "inner_position",
       "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated", "is_enabled",
       "is_focused", "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
       "is_resizable", "is_visible", "minimize", "monitor_from_point", "outer_position", "outer_size",
       "primary_monitor", "request_user_attention", "scale_factor", "set_focus", "show", "start_dragging", "theme",
       "title", "toggle_maximize", "unminimize",
       // and what it does not
       "set_title", "center", "create", "destroy", "hide", "maximize", "unmaximize", "set_always_on_bottom",
       "set_always_on_top", "set_background_color", "set_badge_count", "set_badge_label", "set_closable",
       "set_content_protected", "set_cursor_grab", "set_cursor_icon", "set_cursor_position", "set_cursor_visible",
       "set_decorations", "set_effects", "set_enabled", "set_focusable", "set_fullscreen", "set_icon",
       "set_ignore_cursor_events", "set_max_size", "set_maximizable", "set_min_size", "set_minimizable",
       "set_overlay_icon", "set_position", "set_progress_bar", "set_resizable", "set_shadow", "set_size",
       "set_size_constraints", "set_skip_taskbar", "set_theme", "set_title_bar_style",
       "set_visible_on_all_workspaces", "start_resize_dragging", "toggle_fullscreen"},
      {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size",
       "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable",
       "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled", "title", "current_monitor",
       "primary_monitor", "monitor_from_point", "available_monitors", "cursor_position", "theme", "is_always_on_top",
       "internal_toggle_maximize"});
  c["deep-link"] = manifest({"get_current", "register", "unregister", "is_registered"}, {"get_current"});
  // The default set exists but is empty, so asking for "global-shortcut:default" grants nothing
  // and raises no error.
  c["global-shortcut"] =
      manifest({"is_registered", "register", "register_all", "unregister", "unregister_all"}, {});
  c["log"] = manifest_all_default({"log"});
  c["notification"] = manifest_all_default(
      {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active", "get_pending",
       "is_permission_granted", "list_channels", "notify", "permission_state", "register_action_types",
       "register_listener", "remove_active", "request_permission", "show"});
  c["updater"] = manifest_all_default({"check", "download", "install", "download_and_install"});
  return c;
}

// "core:window:allow-close" -> {"core:window", "allow-close"}; a bare identifier
// belongs to `within`.
std::pair<std::string, std::string> split_reference(const std::string& reference, const std::string& within) {
  // The last colon splits, since a namespace such as "core:window" contains one itself.
  auto colon = reference.rfind(':');
  if (colon == std::string::npos) return {within, reference};
  return {reference.substr(0, colon), reference.substr(colon + 1)};
}

// "core:window" becomes "window", while "autostart" and plain "core" stay as they are; the result
// goes into the command names of the final table.
std::string short_namespace(const std::string& ns) { return ns.starts_with("core:") ? ns.substr(5) : ns; }

// Allowed and denied commands are collected apart, so a deny wins whatever the order in which the
// permissions are listed.
struct Resolved {
  std::set<std::pair<std::string, std::string>> allowed, denied;  // (namespace, command)
};

// Follows a reference down to single permissions and adds their commands to `out`. "core:default"
// leads to "core:window:default", whose bare member "allow-title" is resolved within "core:window"
// and adds ("core:window", "title").
void expand(const Catalogue& catalogue, const std::string& reference, const std::string& within, Resolved& out,
            std::set<std::string>& seen) {
  auto [ns, identifier] = split_reference(reference, within);
  // The full name is the key, so a bare and a full reference to the same permission count once.
  // This also ends the recursion if sets refer to each other in a circle.
  if (!seen.insert(ns + ":" + identifier).second) return;
  auto manifest = catalogue.find(ns);
  if (manifest == catalogue.end()) throw std::logic_error("unknown permission namespace: " + ns);
  const Manifest& m = manifest->second;
  // A name is tried as the default set, then as a named set, then as a single permission. If none
  // fits, an exception is thrown, so a misspelt grant cannot pass unnoticed.
  if (identifier == "default" && m.default_set) {
    for (const auto& member : m.default_set->permissions) expand(catalogue, member, ns, out, seen);
    return;
  }
  if (auto set = m.sets.find(identifier); set != m.sets.end()) {
    for (const auto& member : set->second.permissions) expand(catalogue, member, ns, out, seen);
    return;
  }
  auto permission = m.permissions.find(identifier);
  if (permission == m.permissions.end()) throw std::logic_error("unknown permission: " + ns + ":" + identifier);
  for (const auto& command : permission->second.allow) out.allowed.insert({ns, command});
  for (const auto& command : permission->second.deny) out.denied.insert({ns, command});
}

}  // namespace

const Catalogue& permission_catalogue() {
  // Built on the first call, with initialisation guarded by the language against concurrent
  // callers. If building throws, the next call tries again.
  static const Catalogue catalogue = build_catalogue();
  return catalogue;
}

std::vector<std::string> catalogue_commands(const Manifest& manifest) {
  // Each command built by manifest() occurs in both an allow- and a deny- permission; the set
  // reduces them to one and returns them sorted.
  std::set<std::string> commands;
  for (const auto& [identifier, permission] : manifest.permissions) {
    commands.insert(permission.allow.begin(), permission.allow.end());
    commands.insert(permission.deny.begin(), permission.deny.end());
  }
  return {commands.begin(), commands.end()};
}

const Capability& main_capability() {
  // Every name must exist in the catalogue, or the first access check throws. The "log" and
  // "updater" namespaces are in the catalogue but not granted here, so their commands are refused.
  static const Capability capability{
      "default",
      {"main"},
      {},
      true,
      {},
      {"core:default", "autostart:default", "deep-link:default", "notification:default",
       "core:window:allow-close", "core:window:allow-minimize", "core:window:allow-request-user-attention",
       "core:window:allow-set-focus", "core:window:allow-show", "core:window:allow-start-dragging",
       "core:window:allow-toggle-maximize", "core:window:allow-unminimize", "global-shortcut:allow-register",
       "global-shortcut:allow-unregister", "global-shortcut:allow-is-registered"},
  };
  return capability;
}

// Expands each capability on its own and merges the results. Since `resolved` is new for each one,
// a deny removes a command only from its own capability and not from what another grants.
AllowedCommands resolve_capabilities(const Catalogue& catalogue, const std::vector<Capability>& capabilities) {
  AllowedCommands table;
  for (const auto& capability : capabilities) {
    Resolved resolved;
    std::set<std::string> seen;
    // The empty namespace means a reference at this level must be written in full; a bare name
    // finds no manifest and throws.
    for (const auto& reference : capability.permissions) expand(catalogue, reference, "", resolved, seen);
    for (const auto& entry : resolved.allowed) {
      if (resolved.denied.count(entry)) continue;
      // The pair ("core:window", "close") becomes "plugin:window|close". The context is part of
      // the key, so a grant for local pages does not cover remote ones.
      CommandKey key{"plugin:" + short_namespace(entry.first) + "|" + entry.second,
                     capability.local ? ExecutionContext::Local : ExecutionContext::Remote};
      // Creates the grant or returns the one left by an earlier capability, to which the labels
      // below are added without repeats. A grant that ends up with no window patterns matches no
      // window.
      CommandGrant& grant = table[key];
      grant.context = key.context;
      for (const auto& window : capability.windows)
        if (std::find(grant.windows.begin(), grant.windows.end(), window) == grant.windows.end())
          grant.windows.push_back(window);
      for (const auto& webview : capability.webviews)
        if (std::find(grant.webviews.begin(), grant.webviews.end(), webview) == grant.webviews.end())
          grant.webviews.push_back(webview);
    }
  }
  return table;
}

const AllowedCommands& allowed_command_table() {
  // Later changes to a capability would have no effect, as the table is resolved once and kept for
  // the life of the process.
  static const AllowedCommands table = resolve_capabilities(permission_catalogue(), {main_capability()});
  return table;
}

const std::vector<std::string>& allowed_commands() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    // The key includes the context, so a command granted for both local and remote use would be
    // listed twice.
    for (const auto& [key, grant] : allowed_command_table()) out.push_back(key.name);
    return out;
  }();
  return names;
}

// Matches the whole label. For "ma*n" and "main", the star first stands for nothing; "n" then
// fails against "i", so the star takes in the "i", and "n" matches the last letter.
bool label_matches(std::string_view pattern, std::string_view label) {
  // Iterative glob with one back-track point, enough for "*" and "?".
  std::size_t p = 0, l = 0, star = std::string_view::npos, resume = 0;
  while (l < label.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == label[l])) {
      ++p;
      ++l;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      // Remembers where the text after the star was first tried. Each later mismatch moves this
      // point on by one, so the loop must end; only the latest star needs remembering.
      resume = l;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      l = ++resume;
    } else {
      // A mismatch with no star before it cannot be repaired.
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Trailing stars may match nothing, but any other leftover means the label was too short: "main"
  // does not match "mai".
  return p == pattern.size();
}

bool is_command_allowed(std::string_view command, std::string_view window_label, bool local_origin) {
  const auto& table = allowed_command_table();
  auto it = table.find(CommandKey{std::string(command), local_origin ? ExecutionContext::Local : ExecutionContext::Remote});
  // No entry means no permission, whether the command is unknown, not granted or granted only for
  // the other context.
  if (it == table.end()) return false;
  // One matching window pattern is enough.
  return std::any_of(it->second.windows.begin(), it->second.windows.end(),
                     [&](const std::string& pattern) { return label_matches(pattern, window_label); });
}

}  // namespace qv::ctx
