// Web addresses as the transfer commands need them: the scheme (lower case) and,
// for http and https, the normalised serialisation the browser and the network
// receive. Other schemes are only recognised, never normalised, since nothing
// here ever uses them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::shell {

struct WebUrl {
  std::string scheme;         // lower case
  std::string serialization;  // normalised for http and https; the trimmed input otherwise
  std::string host;           // http and https: lower case, IDNA applied, brackets kept for IPv6

  bool is_http() const { return scheme == "http" || scheme == "https"; }
};

// Fails for text without a scheme, for http(s) addresses without a valid host,
// and for text holding a control character other than tab, CR and LF.
std::optional<WebUrl> parse_web_url(std::string_view text);

// Writes each byte for which `must_encode` holds as %XX (upper-case hex).
template <class Predicate>
std::string percent_encode(std::string_view text, Predicate must_encode) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (must_encode(c)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace qv::shell
