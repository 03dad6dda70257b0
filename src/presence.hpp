// Presence values and the tray-action payload shared by the tray and the page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "framework/core/json.hpp"

namespace qv::shell {

inline constexpr const char* kTrayActionEvent = "quorvel://tray-action";

// The four presence texts; nullopt for anything else.
std::optional<std::string_view> parse_presence(std::string_view text);

struct TrayActionPayload {
  std::string kind;                     // "logout" or "setPresence"
  std::optional<std::string> presence;  // null for "logout"
};

// Both keys are always written, `kind` first.
fw::Json to_json(const TrayActionPayload& payload);

}  // namespace qv::shell
