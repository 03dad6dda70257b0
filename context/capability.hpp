// The capability of window `main`: which facility commands its page may call.
// The six native commands are not facility commands and pass no such check.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::ctx {

// "plugin:<facility>|<command>" keys, in name order.
const std::vector<std::string>& allowed_commands();

// Allowed when the command is in the table, the window is `main` and the page is
// on the application's own origin. Names compare exactly, case included.
bool is_command_allowed(std::string_view command, std::string_view window_label, bool local_origin);

}  // namespace qv::ctx
