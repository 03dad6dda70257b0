#include "web_url.hpp"

#include <curl/curl.h>
#include <idn2.h>

#include <memory>

namespace qv::shell {

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

enum class Set { Userinfo, Path, Query, Fragment };

bool needs_encoding(unsigned char c, Set set) {
  if (c <= 0x20 || c > 0x7E) return true;
  switch (set) {
    case Set::Fragment: return c == '"' || c == '<' || c == '>' || c == '`';
    case Set::Query: return c == '"' || c == '#' || c == '<' || c == '>' || c == '\'';
    case Set::Path: return c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '`' || c == '{' || c == '}';
    case Set::Userinfo:
      return c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '`' || c == '{' || c == '}' ||
             c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || c == '[' || c == '\\' || c == ']' ||
             c == '^' || c == '|';
  }
  return false;
}

// Percent-encodes what the set requires; existing escapes are kept as they are.
std::string encode(std::string_view text, Set set) {
  return percent_encode(text, [set](unsigned char c) { return needs_encoding(c, set); });
}

struct CurlText {
  char* p = nullptr;
  ~CurlText() { curl_free(p); }
};

std::optional<std::string> part(CURLU* url, CURLUPart which) {
  CurlText text;
  if (curl_url_get(url, which, &text.p, 0) != CURLUE_OK || !text.p) return std::nullopt;
  return std::string(text.p);
}

std::optional<std::string> normalise_host(std::string host) {
  if (host.empty()) return std::nullopt;
  if (host.front() == '[') return host;
  bool ascii = true;
  for (char& c : host) {
    if (static_cast<unsigned char>(c) > 0x7E) ascii = false;
    c = lower(c);
  }
  if (ascii) return host;
  char* converted = nullptr;
  if (idn2_to_ascii_8z(host.c_str(), &converted, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL) != IDN2_OK) return std::nullopt;
  std::string out(converted);
  idn2_free(converted);
  for (char& c : out) c = lower(c);
  return out;
}

}  // namespace

std::optional<WebUrl> parse_web_url(std::string_view text) {
  // A NUL would cut the address short on its way to the parser and the browser,
  // so the opened address would not be the one the user confirmed; no other
  // control character belongs in an address either. Tabs and line breaks are
  // the exception browsers make: they are dropped.
  for (unsigned char c : text)
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) return std::nullopt;
  // As browsers read an address: outer spaces go, and so do tabs and line
  // breaks anywhere inside.
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  std::string input;
  for (char c : text)
    if (c != '\t' && c != '\n' && c != '\r') input += c;

  std::size_t colon = 0;
  if (input.empty() || !is_alpha(input[0])) return std::nullopt;
  while (colon < input.size() && (is_alpha(input[colon]) || is_digit(input[colon]) || input[colon] == '+' ||
                                  input[colon] == '-' || input[colon] == '.'))
    ++colon;
  if (colon >= input.size() || input[colon] != ':') return std::nullopt;

  WebUrl url;
  for (std::size_t i = 0; i < colon; ++i) url.scheme += lower(input[i]);
  if (!url.is_http()) {
    url.serialization = input;
    return url;
  }

  // Web addresses treat backslashes before the query as slashes and accept any
  // number of them after the scheme.
  std::string rest = input.substr(colon + 1);
  std::size_t end = rest.find_first_of("?#");
  for (std::size_t i = 0; i < rest.size() && i < end; ++i)
    if (rest[i] == '\\') rest[i] = '/';
  std::size_t start = rest.find_first_not_of('/');
  rest = start == std::string::npos ? std::string() : rest.substr(start);
  std::string whole = url.scheme + "://" + rest;

  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, whole.c_str(), CURLU_ALLOW_SPACE) != CURLUE_OK)
    return std::nullopt;

  auto host = part(parsed.get(), CURLUPART_HOST);
  if (!host) return std::nullopt;
  auto normalised = normalise_host(*host);
  if (!normalised) return std::nullopt;
  url.host = *normalised;

  std::string out = url.scheme + "://";
  auto user = part(parsed.get(), CURLUPART_USER);
  auto password = part(parsed.get(), CURLUPART_PASSWORD);
  if ((user && !user->empty()) || (password && !password->empty())) {
    out += encode(user.value_or(""), Set::Userinfo);
    if (password && !password->empty()) out += ":" + encode(*password, Set::Userinfo);
    out += "@";
  }
  out += url.host;
  if (auto port = part(parsed.get(), CURLUPART_PORT)) {
    const char* fallback = url.scheme == "https" ? "443" : "80";
    if (*port != fallback) out += ":" + *port;
  }
  auto path = part(parsed.get(), CURLUPART_PATH).value_or("/");
  out += encode(path.empty() ? "/" : path, Set::Path);
  if (auto query = part(parsed.get(), CURLUPART_QUERY)) out += "?" + encode(*query, Set::Query);
  if (auto fragment = part(parsed.get(), CURLUPART_FRAGMENT)) out += "#" + encode(*fragment, Set::Fragment);
  url.serialization = std::move(out);
  return url;
}

}  // namespace qv::shell
