// Reading what a page posts on the command channel: {"id": n, "cmd": name,
// "args": {...}}. Every message gets an outcome, so no call of the page is
// left waiting because its text could not be read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "framework/core/json.hpp"

namespace qv::fw {

// Deeper values are refused before they are built: copying a JSON value
// recurses once per level, and a page can nest as deep as it likes.
inline constexpr std::size_t kMaxMessageDepth = 64;

struct PageRequest {
  std::int64_t id = 0;
  std::string command;
  Json args = Json::object();
};

// A message that is no request; `id` when it could still be read, so the
// call can be rejected with `reason`.
struct PageRefusal {
  std::optional<std::int64_t> id;
  std::string reason;
};

std::variant<PageRequest, PageRefusal> read_page_message(std::string_view text);

}  // namespace qv::fw
