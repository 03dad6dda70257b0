/*
 * Turns the JSON arguments of one page command into typed C++ values. Each typed getter looks its
 * key up through find, checks the JSON type, and on a mismatch sends a rejection through the
 * invocation's responder before it returns nullopt. A caller that gets nullopt therefore stops
 * without answering again, since the page already has its reply. Base64 decoding sits at the end
 * because byte arguments can arrive as text.
 */
#include "args.hpp"

namespace qv::fw {

namespace {
// Lists and objects are named only by kind, so their contents cannot swell an error text; scalars
// show their value, as in "number `5`".
std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "boolean `" + dump_json(value) + "`";
    case Json::value_t::string: return "string " + dump_json(value);
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "number `" + dump_json(value) + "`";
    case Json::value_t::array: return "a list";
    case Json::value_t::object: return "an object";
    default: return "a value";
  }
}
}  // namespace

// Rejects by itself when the key is absent or the arguments are not an object, so callers only
// test for null. The pointer refers into the invocation's own arguments and must not outlive them.
const Json* ArgReader::find(std::string_view key) {
  const Json& args = invocation_.args;
  if (args.is_object()) {
    auto it = args.find(key);
    if (it != args.end()) return &*it;
  }
  reject(key, "command " + invocation_.command + " missing required key " + std::string(key));
  return nullptr;
}

void ArgReader::reject(std::string_view key, const std::string& reason) {
  invocation_.responder->reject("invalid args `" + std::string(key) + "` for command `" + invocation_.command +
                                "`: " + reason);
}

std::optional<std::string> ArgReader::text(std::string_view key) {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  if (!v->is_string()) {
    reject(key, "invalid type: " + describe(*v) + ", expected a string");
    return std::nullopt;
  }
  return v->get<std::string>();
}

std::optional<bool> ArgReader::boolean(std::string_view key) {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) {
    reject(key, "invalid type: " + describe(*v) + ", expected a boolean");
    return std::nullopt;
  }
  return v->get<bool>();
}

std::optional<std::vector<std::pair<std::string, std::string>>> ArgReader::text_map(std::string_view key) {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  if (!v->is_object()) {
    reject(key, "invalid type: " + describe(*v) + ", expected a map");
    return std::nullopt;
  }
  std::vector<std::pair<std::string, std::string>> out;
  for (auto it = v->begin(); it != v->end(); ++it) {
    // One value that is not a string refuses the whole map; the pairs gathered so far are dropped.
    if (!it->is_string()) {
      reject(key, "invalid type: " + describe(*it) + ", expected a string");
      return std::nullopt;
    }
    out.emplace_back(it.key(), it->get<std::string>());
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> ArgReader::bytes(std::string_view key) {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  // An object counts as the compact form only when "$bytes" is its single key; any other object
  // falls through to the list check and is rejected there.
  if (v->is_object() && v->size() == 1 && v->contains("$bytes")) {
    const Json& ref = (*v)["$bytes"];
    std::optional<std::vector<std::uint8_t>> decoded;
    // A string is decoded as base64, while a number is an index into the invocation's attachments:
    // with two of them, 0 and 1 are accepted and 2 is refused. The sign is tested before the
    // unsigned comparison, where a negative index would wrap.
    if (ref.is_string()) {
      decoded = decode_base64(ref.get_ref<const std::string&>());
    } else if (ref.is_number_integer() && ref.get<std::int64_t>() >= 0 &&
               ref.get<std::uint64_t>() < invocation_.attachments.size()) {
      // The buffer is moved out, not copied, so an attachment's content can be taken only once.
      decoded = std::move(invocation_.attachments[ref.get<std::size_t>()]);
    }
    if (!decoded) reject(key, "invalid byte list");
    return decoded;
  }
  if (!v->is_array()) {
    reject(key, "invalid type: " + describe(*v) + ", expected a sequence");
    return std::nullopt;
  }
  std::vector<std::uint8_t> out;
  out.reserve(v->size());
  for (const auto& item : *v) {
    if (!item.is_number_integer() && !item.is_number_unsigned()) {
      reject(key, "invalid type: " + describe(item) + ", expected u8");
      return std::nullopt;
    }
    auto n = item.get<std::int64_t>();
    // Checked before the narrowing cast, which would quietly turn 256 into 0.
    if (n < 0 || n > 255) {
      reject(key, "invalid value: integer `" + std::to_string(n) + "`, expected u8");
      return std::nullopt;
    }
    out.push_back(static_cast<std::uint8_t>(n));
  }
  return out;
}

std::optional<Channel> ArgReader::channel(std::string_view key) {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  const Json* id = v;
  if (v->is_object() && v->contains("$channel")) id = &(*v)["$channel"];
  if (!id->is_number_unsigned() && !(id->is_number_integer() && id->get<std::int64_t>() >= 0)) {
    reject(key, "invalid type: " + describe(*v) + ", expected a callback handle");
    return std::nullopt;
  }
  // The label is resolved now, and Channel holds the window weakly, so a handle kept for later
  // does not keep a closed window alive.
  std::shared_ptr<Window> window = invocation_.app ? invocation_.app->window(invocation_.window_label) : nullptr;
  if (!window) {
    reject(key, "the calling window is gone");
    return std::nullopt;
  }
  return Channel(window, id->get<std::uint64_t>());
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  auto value_of = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  // A lone leftover character carries 6 bits, too few for a byte, so no valid text has this
  // length.
  if (text.size() % 4 == 1) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    int v = value_of(c);
    if (v < 0) return std::nullopt;
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    // Emits the top 8 of the pending bits and keeps the rest for the next character. For "TWE=", T
    // and W give 12 bits, which yield 77 and leave 4; E makes 10, which yield 97, and the last 2
    // bits are dropped.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
    }
  }
  return out;
}

}  // namespace qv::fw
