#pragma once

#include <nlohmann/json.hpp>

namespace qv::fw {
// Insertion-ordered, so a payload's bytes are exactly the fields in the order written.
using Json = nlohmann::ordered_json;

// Compact text; invalid UTF-8 is replaced instead of throwing.
inline std::string dump_json(const Json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
}  // namespace qv::fw
