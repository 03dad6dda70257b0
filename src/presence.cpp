/*
 * Checks presence text by exact, case-sensitive comparison and writes tray actions as JSON.
 */
#include "presence.hpp"

#include <array>

namespace qv::shell {

std::optional<std::string_view> parse_presence(std::string_view text) {
  static constexpr std::array<std::string_view, 4> kValues{"online", "idle", "dnd", "offline"};
  // The result views the static list, not `text`, so it outlives the caller's string.
  for (auto value : kValues)
    if (value == text) return value;
  return std::nullopt;
}

fw::Json to_json(const TrayActionPayload& payload) {
  fw::Json out = fw::Json::object();
  out["kind"] = payload.kind;
  out["presence"] = payload.presence ? fw::Json(*payload.presence) : fw::Json(nullptr);
  return out;
}

}  // namespace qv::shell
