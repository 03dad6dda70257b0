#include "page_message.hpp"

namespace qv::fw {

namespace {

// The page's request numbers are JavaScript numbers: beyond 2^53-1 they are no
// longer exact, and a negative one was never sent. Such an id would come back
// as some other call's number (2^64-1 read as -1), so it counts as unreadable.
constexpr std::int64_t kMaxRequestId = (std::int64_t{1} << 53) - 1;
bool readable_id(std::int64_t v) { return v >= 0 && v <= kMaxRequestId; }

// One pass over the text without building anything: the envelope's id, how
// deep it nests, and where it stops being JSON. Stops at the first level too
// deep.
class EnvelopeScan final : public nlohmann::json_sax<Json> {
 public:
  std::optional<std::int64_t> id;
  bool too_deep = false;
  std::optional<std::string> error;

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t v) override { return integer(v); }
  bool number_unsigned(number_unsigned_t v) override {
    return v <= static_cast<number_unsigned_t>(kMaxRequestId) ? integer(static_cast<std::int64_t>(v)) : unreadable_id();
  }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override { return open(); }
  bool key(string_t& k) override {
    if (depth_ == 1) key_ = k;
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    error = e.what();
    return false;
  }

 private:
  bool value() {
    if (depth_ == 1) key_.clear();
    return true;
  }
  bool integer(std::int64_t v) {
    if (depth_ == 1 && key_ == "id") id = readable_id(v) ? std::optional(v) : std::nullopt;
    return value();
  }
  bool unreadable_id() {
    if (depth_ == 1 && key_ == "id") id.reset();
    return value();
  }
  bool open() {
    if (depth_ == 1) key_.clear();
    if (++depth_ > kMaxMessageDepth) {
      too_deep = true;
      return false;
    }
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }
  std::size_t depth_ = 0;
  std::string key_;
};

}  // namespace

std::variant<PageRequest, PageRefusal> read_page_message(std::string_view text) {
  EnvelopeScan scan;
  (void)Json::sax_parse(text.begin(), text.end(), &scan);
  if (scan.too_deep)
    return PageRefusal{scan.id, "the message nests deeper than " + std::to_string(kMaxMessageDepth) + " levels"};
  if (scan.error) return PageRefusal{scan.id, "the message is no valid JSON text: " + *scan.error};
  // Within the depth limit now, so building it is safe.
  Json message = Json::parse(text.begin(), text.end(), nullptr, false);
  if (!message.is_object() || !message.contains("id") || !message["id"].is_number_integer() ||
      (message["id"].is_number_unsigned() && message["id"].get<std::uint64_t>() > std::uint64_t{kMaxRequestId}) ||
      !readable_id(message["id"].get<std::int64_t>()))
    return PageRefusal{std::nullopt, "the message has no request number"};
  PageRequest request;
  request.id = message["id"].get<std::int64_t>();
  if (!message.contains("cmd") || !message["cmd"].is_string())
    return PageRefusal{request.id, "the message names no command"};
  request.command = message["cmd"].get<std::string>();
  if (message.contains("args") && message["args"].is_object()) request.args = std::move(message["args"]);
  return request;
}

}  // namespace qv::fw
