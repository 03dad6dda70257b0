// The permission catalogue, the capability of window `main`, the table resolved
// from them and the access check that reads it.
#include <gtest/gtest.h>

#include <set>

#include "context/capability.hpp"

namespace qv::ctx {
namespace {

// Follows a permission from its definition to the decision it leads to. The catalogue defines
// allow- and deny- permissions per namespace, the capability of window `main` picks from them,
// resolving both gives a table of command names, and is_command_allowed answers from that table.
// Names change form on the way: is_enabled in core:window appears as allow-is-enabled in the
// catalogue and as plugin:window|is_enabled in the table. The helper here performs the first of
// these changes. The totals 192 and 119 recur across the tests, so a new command or grant has to
// be reflected in each place.
std::string dashed(std::string text) {
  for (char& c : text)
    if (c == '_') c = '-';
  return text;
}

TEST(CatalogueTest, HasTheNamespacesCommandsAndPermissionsOfTheFrameworkAndFacilities) {
  const Catalogue& catalogue = permission_catalogue();
  // The counts add up to the 192 checked at the end. The namespace "core" has no commands of its
  // own but still needs a row, because each namespace in the catalogue is looked up here.
  const std::map<std::string, std::size_t> commands_per_namespace = {
      {"autostart", 3},  {"core", 0},        {"core:app", 14},      {"core:event", 4},
      {"core:image", 5}, {"core:menu", 22},  {"core:path", 8},      {"core:resources", 1},
      {"core:tray", 11}, {"core:webview", 18}, {"core:window", 76}, {"deep-link", 4},
      {"global-shortcut", 5}, {"log", 1},    {"notification", 16},  {"updater", 4},
  };
  // Equal size, together with the lookup of each namespace in the loop, makes the two sets of
  // names identical.
  ASSERT_EQ(catalogue.size(), 16u);
  std::size_t commands = 0, permissions = 0;
  for (const auto& [ns, manifest] : catalogue) {
    // Stops before at(), which would throw for an unknown namespace.
    ASSERT_TRUE(commands_per_namespace.count(ns)) << ns;
    const auto names = catalogue_commands(manifest);
    EXPECT_EQ(names.size(), commands_per_namespace.at(ns)) << ns;
    commands += names.size();
    permissions += manifest.permissions.size();
    // Exactly an allow- and a deny- permission per command, each for that command alone.
    for (const auto& command : names) {
      // Permission names use dashes where command names use underscores, while the lists inside
      // the permission keep the command's own spelling.
      auto allow = manifest.permissions.find("allow-" + dashed(command));
      auto deny = manifest.permissions.find("deny-" + dashed(command));
      ASSERT_NE(allow, manifest.permissions.end()) << ns << " " << command;
      ASSERT_NE(deny, manifest.permissions.end()) << ns << " " << command;
      EXPECT_EQ(allow->second.allow, std::vector<std::string>{command});
      EXPECT_TRUE(allow->second.deny.empty());
      EXPECT_EQ(deny->second.deny, std::vector<std::string>{command});
      EXPECT_TRUE(deny->second.allow.empty());
    }
    // Required even of a namespace without commands, and the checks below dereference it.
    ASSERT_TRUE(manifest.default_set) << ns;
    EXPECT_EQ(manifest.default_set->identifier, "default");
    EXPECT_EQ(manifest.default_set->description, "");
    EXPECT_TRUE(manifest.sets.empty()) << ns;
    EXPECT_FALSE(manifest.has_scope_schema) << ns;
  }
  EXPECT_EQ(commands, 192u);
  // Twice the number of commands. The loop has found two permissions for each command, so this
  // total leaves no room for an additional one in any namespace.
  EXPECT_EQ(permissions, 384u);
  EXPECT_TRUE(catalogue.at("autostart").permissions.count("allow-is-enabled"));
  EXPECT_TRUE(catalogue.at("autostart").permissions.count("deny-is-enabled"));
}

TEST(CatalogueTest, DefaultSets) {
  const Catalogue& catalogue = permission_catalogue();
  // Goes through a set, so the order of the permissions in a default set does not matter, and
  // neither does a repeated one.
  auto defaults = [&](const std::string& ns) {
    const auto& list = catalogue.at(ns).default_set->permissions;
    return std::set<std::string>(list.begin(), list.end());
  };
  // Builds the expected set from the namespace's own commands. A command added to one of the
  // namespaces compared with it must therefore enter the default set too.
  auto all_allows = [&](const std::string& ns) {
    std::set<std::string> out;
    for (const auto& command : catalogue_commands(catalogue.at(ns))) out.insert("allow-" + dashed(command));
    return out;
  };
  // This default set holds no permissions, only the default sets of nine other namespaces, so
  // resolving it takes a further level of lookup.
  EXPECT_EQ(defaults("core"), (std::set<std::string>{"core:path:default", "core:event:default", "core:window:default",
                                                     "core:webview:default", "core:app:default", "core:image:default",
                                                     "core:resources:default", "core:menu:default",
                                                     "core:tray:default"}));
  EXPECT_EQ(defaults("autostart"), (std::set<std::string>{"allow-enable", "allow-disable", "allow-is-enabled"}));
  EXPECT_EQ(defaults("core:app"),
            (std::set<std::string>{"allow-version", "allow-name", "allow-framework-version", "allow-identifier",
                                   "allow-bundle-type", "allow-register-listener", "allow-remove-listener"}));
  for (const char* ns : {"core:event", "core:image", "core:menu", "core:path", "core:tray", "notification"})
    EXPECT_EQ(defaults(ns), all_allows(ns)) << ns;
  EXPECT_EQ(defaults("core:resources"), std::set<std::string>{"allow-close"});
  EXPECT_EQ(defaults("core:webview"), (std::set<std::string>{"allow-get-all-webviews", "allow-webview-position",
                                                             "allow-webview-size", "allow-internal-toggle-devtools"}));
  // Too long to list, so it is checked by its size and by one name on each side. Closing a window
  // is not part of it, and the grant for that in the table below has to come from the capability
  // itself.
  EXPECT_EQ(defaults("core:window").size(), 26u);
  EXPECT_TRUE(defaults("core:window").count("allow-internal-toggle-maximize"));
  EXPECT_FALSE(defaults("core:window").count("allow-close"));
  EXPECT_EQ(defaults("deep-link"), std::set<std::string>{"allow-get-current"});
  // Nothing is granted by default here, so the three shortcut commands in the table below must be
  // named by the capability.
  EXPECT_TRUE(defaults("global-shortcut").empty());
  EXPECT_EQ(defaults("log"), std::set<std::string>{"allow-log"});
  EXPECT_EQ(defaults("updater"), (std::set<std::string>{"allow-check", "allow-download", "allow-install",
                                                        "allow-download-and-install"}));
}

TEST(CapabilityTest, ResolvesToExactlyTheGoldenTable) {
  // The command names drop the "core:" of their namespace, so core:app gives plugin:app. The
  // comparison below is in order and the list is sorted, so a new name must be inserted at its
  // sorted position.
  const std::vector<std::string> golden = {
      "plugin:app|bundle_type", "plugin:app|framework_version", "plugin:app|identifier", "plugin:app|name",
      "plugin:app|register_listener", "plugin:app|remove_listener", "plugin:app|version",
      "plugin:autostart|disable", "plugin:autostart|enable", "plugin:autostart|is_enabled",
      "plugin:deep-link|get_current",
      "plugin:event|emit", "plugin:event|emit_to", "plugin:event|listen", "plugin:event|unlisten",
      "plugin:global-shortcut|is_registered", "plugin:global-shortcut|register", "plugin:global-shortcut|unregister",
      "plugin:image|from_bytes", "plugin:image|from_path", "plugin:image|new", "plugin:image|rgba", "plugin:image|size",
      "plugin:menu|append", "plugin:menu|create_default", "plugin:menu|get", "plugin:menu|insert",
      "plugin:menu|is_checked", "plugin:menu|is_enabled", "plugin:menu|items", "plugin:menu|new", "plugin:menu|popup",
      "plugin:menu|prepend", "plugin:menu|remove", "plugin:menu|remove_at", "plugin:menu|set_accelerator",
      "plugin:menu|set_as_app_menu", "plugin:menu|set_as_help_menu_for_nsapp", "plugin:menu|set_as_window_menu",
      "plugin:menu|set_as_windows_menu_for_nsapp", "plugin:menu|set_checked", "plugin:menu|set_enabled",
      "plugin:menu|set_icon", "plugin:menu|set_text", "plugin:menu|text",
      "plugin:notification|batch", "plugin:notification|cancel", "plugin:notification|check_permissions",
      "plugin:notification|create_channel", "plugin:notification|delete_channel", "plugin:notification|get_active",
      "plugin:notification|get_pending", "plugin:notification|is_permission_granted",
      "plugin:notification|list_channels", "plugin:notification|notify", "plugin:notification|permission_state",
      "plugin:notification|register_action_types", "plugin:notification|register_listener",
      "plugin:notification|remove_active", "plugin:notification|request_permission", "plugin:notification|show",
      "plugin:path|basename", "plugin:path|dirname", "plugin:path|extname", "plugin:path|is_absolute",
      "plugin:path|join", "plugin:path|normalize", "plugin:path|resolve", "plugin:path|resolve_directory",
      "plugin:resources|close",
      "plugin:tray|get_by_id", "plugin:tray|new", "plugin:tray|remove_by_id", "plugin:tray|set_icon",
      "plugin:tray|set_icon_as_template", "plugin:tray|set_menu", "plugin:tray|set_show_menu_on_left_click",
      "plugin:tray|set_temp_dir_path", "plugin:tray|set_title", "plugin:tray|set_tooltip", "plugin:tray|set_visible",
      "plugin:webview|get_all_webviews", "plugin:webview|internal_toggle_devtools", "plugin:webview|webview_position",
      "plugin:webview|webview_size",
      "plugin:window|available_monitors", "plugin:window|close", "plugin:window|current_monitor",
      "plugin:window|cursor_position", "plugin:window|get_all_windows", "plugin:window|inner_position",
      "plugin:window|inner_size", "plugin:window|internal_toggle_maximize", "plugin:window|is_always_on_top",
      "plugin:window|is_closable", "plugin:window|is_decorated", "plugin:window|is_enabled", "plugin:window|is_focused",
      "plugin:window|is_fullscreen", "plugin:window|is_maximizable", "plugin:window|is_maximized",
      "plugin:window|is_minimizable", "plugin:window|is_minimized", "plugin:window|is_resizable",
      "plugin:window|is_visible", "plugin:window|minimize", "plugin:window|monitor_from_point",
      "plugin:window|outer_position", "plugin:window|outer_size", "plugin:window|primary_monitor",
      "plugin:window|request_user_attention", "plugin:window|scale_factor", "plugin:window|set_focus",
      "plugin:window|show", "plugin:window|start_dragging", "plugin:window|theme", "plugin:window|title",
      "plugin:window|toggle_maximize", "plugin:window|unminimize",
  };
  // Guards the list itself against a lost or added row, and ties it to the numbers derived from
  // 119 further down.
  ASSERT_EQ(golden.size(), 119u);
  EXPECT_EQ(allowed_commands(), golden);
  // The list above covers only names. This loop checks what each grant is limited to: local pages,
  // window `main`, no list of webviews and no scope.
  for (const auto& [key, grant] : allowed_command_table()) {
    EXPECT_EQ(key.context, ExecutionContext::Local) << key.name;
    EXPECT_EQ(grant.windows, std::vector<std::string>{"main"}) << key.name;
    EXPECT_TRUE(grant.webviews.empty());
    EXPECT_EQ(grant.context, ExecutionContext::Local);
    EXPECT_FALSE(grant.scoped);
  }
}

TEST(CapabilityTest, ARefusalWinsOverAGrant) {
  // Works on a copy and leaves the existing permissions in it, so allow and deny for the same
  // command meet in one capability.
  Capability capability = main_capability();
  capability.permissions.push_back("core:window:deny-close");
  // The added permission is written with its namespace, core:window:deny-close, and takes effect
  // on plugin:window|close.
  auto table = resolve_capabilities(permission_catalogue(), {capability});
  // One less than the 119 of the unchanged capability, so the refusal removes its own command and
  // no other.
  EXPECT_EQ(table.size(), 118u);
  // The key is made of name and context, so both are needed for the lookup.
  EXPECT_FALSE(table.count({"plugin:window|close", ExecutionContext::Local}));
}

TEST(AccessCheckTest, Table) {
  struct Case {
    const char* command;
    const char* label;
    bool local;
    bool allowed;
  };
  // Access takes an exact command name, the label `main` and a local page together. Being close to
  // a granted name does not help: register is allowed but register_all is not, and
  // registerListener is refused although register_listener is granted. The updater and log rows
  // show that a default set in the catalogue grants nothing until a capability includes it.
  const Case cases[] = {
      {"plugin:window|close", "main", true, true},
      {"plugin:global-shortcut|register", "main", true, true},
      {"plugin:global-shortcut|unregister", "main", true, true},
      {"plugin:global-shortcut|is_registered", "main", true, true},
      {"plugin:global-shortcut|register_all", "main", true, false},
      {"plugin:global-shortcut|unregister_all", "main", true, false},
      {"plugin:updater|check", "main", true, false},
      {"plugin:log|log", "main", true, false},
      {"plugin:window|set_title", "main", true, false},
      {"plugin:deep-link|register", "main", true, false},
      {"plugin:deep-link|get_current", "main", true, true},
      {"plugin:notification|registerListener", "main", true, false},
      // Names compare exactly.
      {"plugin:Window|close", "main", true, false},
      {"plugin:window|Close", "main", true, false},
      {"Plugin:window|close", "main", true, false},
      {"plugin:core:window|close", "main", true, false},
      {"plugin:window|close ", "main", true, false},
      {"plugin:window", "main", true, false},
      // Another window, or a page on another origin.
      {"plugin:window|close", "other", true, false},
      {"plugin:window|close", "Main", true, false},
      {"plugin:window|close", "main", false, false},
      {"plugin:deep-link|get_current", "main", false, false},
  };
  // Uses EXPECT, so one failing row does not hide the others, and prints all three inputs because
  // several rows share a command.
  for (const auto& c : cases)
    EXPECT_EQ(is_command_allowed(c.command, c.label, c.local), c.allowed) << c.command << " " << c.label << " " << c.local;
}

TEST(AccessCheckTest, EveryCatalogueCommandOutsideTheTableIsRefusedAndEveryOneInsideAllowed) {
  // The two iterators come from separate calls, so allowed_commands() has to hand back the same
  // vector both times.
  std::set<std::string> table(allowed_commands().begin(), allowed_commands().end());
  std::size_t refused = 0;
  for (const auto& [ns, manifest] : permission_catalogue()) {
    // Removes the five characters of "core:", turning core:window into window. Plain "core" does
    // not have that prefix and is kept, but it has no commands, so no name is built from it.
    const std::string facility = ns.starts_with("core:") ? ns.substr(5) : ns;
    for (const auto& command : catalogue_commands(manifest)) {
      const std::string name = "plugin:" + facility + "|" + command;
      // Comparing the two booleans covers both directions at once: a granted command that is
      // refused fails, and so does an ungranted one that passes.
      EXPECT_EQ(is_command_allowed(name, "main", true), table.count(name) == 1) << name;
      EXPECT_FALSE(is_command_allowed(name, "main", false)) << name;
      // Adds 1 for each command that is not in the table.
      refused += table.count(name) == 0;
    }
  }
  // Equals 73. The count comes out right only if each of the 119 names in the table is also a
  // command in the catalogue.
  EXPECT_EQ(refused, 192u - 119u);
}

TEST(AccessCheckTest, WindowPatterns) {
  // A star stands for any run of characters, even an empty one, as "*" against "" shows. A
  // question mark takes exactly one, so "m?in" needs four characters and refuses "min". The
  // pattern has to cover the whole label: "main" does not match "main2", and "a*b*c" fails on
  // "aXbY" because no c is left for its end.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"main", "main", true},    {"main", "main2", false}, {"main*", "main2", true}, {"*", "", true},
      {"m?in", "main", true},    {"m?in", "min", false},   {"*-view", "a-view", true}, {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXbY", false},
  };
  for (const auto& [pattern, label, matches] : cases) EXPECT_EQ(label_matches(pattern, label), matches) << pattern << " " << label;
}

}  // namespace
}  // namespace qv::ctx
