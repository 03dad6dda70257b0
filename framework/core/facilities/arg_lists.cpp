/*
 * Reads a JSON list of texts whole or not at all, and builds the rejection message for a bad
 * argument.
 */
#include "arg_lists.hpp"

namespace qv::fw {

void reject_arg(Invocation& invocation, std::string_view key, const std::string& reason) {
  invocation.responder->reject("invalid args `" + std::string(key) + "` for command `" + invocation.command +
                               "`: " + reason);
}

std::optional<std::vector<std::string>> read_text_list(ArgReader& args, Invocation& invocation, std::string_view key) {
  const Json* value = args.value(key);
  // Nothing is rejected here; this path leaves the answer to ArgReader.
  if (!value) return std::nullopt;
  if (!value->is_array()) {
    reject_arg(invocation, key, "invalid type: expected a sequence of strings");
    return std::nullopt;
  }
  // An empty list is valid and returns an empty vector, which callers must tell apart from
  // nullopt.
  std::vector<std::string> out;
  for (const auto& item : *value) {
    if (!item.is_string()) {
      reject_arg(invocation, key, "invalid type: expected a sequence of strings");
      return std::nullopt;
    }
    out.push_back(item.get<std::string>());
  }
  return out;
}

}  // namespace qv::fw
