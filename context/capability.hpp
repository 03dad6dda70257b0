// The permission catalogue of the framework and the facilities, the capability
// of window `main`, and the allowed-command table resolved from the two, which
// the framework's access check reads for every facility command from the page.
// The shell's own native commands are not facility commands and pass no such check.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::ctx {

// A permission grants or refuses exactly one command: "allow-" or "deny-" and
// the command name with "_" written as "-".
struct Permission {
  std::string identifier;
  std::vector<std::string> allow;  // command names
  std::vector<std::string> deny;
};

struct PermissionSet {
  std::string identifier;
  std::string description;
  // Identifiers of this namespace, or "<namespace>:<identifier>" of another.
  std::vector<std::string> permissions;
};

struct Manifest {
  std::optional<PermissionSet> default_set;
  std::map<std::string, Permission> permissions;
  std::map<std::string, PermissionSet> sets;  // none besides `default`
  bool has_scope_schema = false;
};

// Ordered by namespace: "autostart", "core", "core:app", ...
using Catalogue = std::map<std::string, Manifest>;
const Catalogue& permission_catalogue();
// The commands of a namespace, from its permissions.
std::vector<std::string> catalogue_commands(const Manifest& manifest);

struct Capability {
  std::string identifier;
  std::vector<std::string> windows;  // label patterns
  std::vector<std::string> webviews;
  bool local = true;                 // the application's own origin only
  std::vector<std::string> remote_urls;
  std::vector<std::string> permissions;  // "<namespace>:<identifier>"
};
const Capability& main_capability();

enum class ExecutionContext { Local, Remote };

struct CommandGrant {
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  ExecutionContext context = ExecutionContext::Local;
  bool scoped = false;
};

struct CommandKey {
  std::string name;  // "plugin:<facility>|<command>"
  ExecutionContext context = ExecutionContext::Local;
  auto operator<=>(const CommandKey&) const = default;
};

using AllowedCommands = std::map<CommandKey, CommandGrant>;
// Resolves capabilities against a catalogue: sets expanded, refusals win,
// core namespaces under their short names ("core:window" answers as "window").
AllowedCommands resolve_capabilities(const Catalogue& catalogue, const std::vector<Capability>& capabilities);
const AllowedCommands& allowed_command_table();

// The names of the allowed-command table, in order.
const std::vector<std::string>& allowed_commands();

// "*" and "?" patterns, as a grant's window patterns use them.
bool label_matches(std::string_view pattern, std::string_view label);

// Allowed when the table has the command for the page's context and one of its
// window patterns matches the calling window. Names compare exactly, case included.
bool is_command_allowed(std::string_view command, std::string_view window_label, bool local_origin);

}  // namespace qv::ctx
