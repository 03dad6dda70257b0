// Reads a command's arguments by key and type. A missing or mistyped argument
// rejects the invocation with a text naming the key and the command, and the
// command's own code does not run.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app.hpp"
#include "channel.hpp"
#include "invoke.hpp"

namespace qv::fw {

class ArgReader {
 public:
  explicit ArgReader(Invocation& invocation) : invocation_(invocation) {}

  std::optional<std::string> text(std::string_view key);
  std::optional<bool> boolean(std::string_view key);
  // An object whose values are all texts, in the order they were written.
  std::optional<std::vector<std::pair<std::string, std::string>>> text_map(std::string_view key);
  // A JSON list of integers 0..255, or the compact {"$bytes": base64} form the
  // page-side runtime sends for typed arrays.
  std::optional<std::vector<std::uint8_t>> bytes(std::string_view key);

  // A callback handle from the page: its id as a number, or {"$channel": id}.
  std::optional<Channel> channel(std::string_view key);
  // Whether the key is there at all, for optional arguments; rejects nothing.
  bool has(std::string_view key) const { return invocation_.args.is_object() && invocation_.args.contains(key); }
  // Any JSON value; only its presence is checked.
  const Json* value(std::string_view key) { return find(key); }

  template <class T>
  std::shared_ptr<T> state() {
    auto value = invocation_.app ? invocation_.app->state().try_get<T>() : nullptr;
    if (!value)
      invocation_.responder->reject("state not managed for command `" + invocation_.command +
                                    "`: it must be managed before the command is called");
    return value;
  }

 private:
  const Json* find(std::string_view key);
  void reject(std::string_view key, const std::string& reason);
  Invocation& invocation_;
};

// Standard base64 (with or without padding); nullopt on any other character.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);

}  // namespace qv::fw
