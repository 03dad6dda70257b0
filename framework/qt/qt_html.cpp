/*
 * Puts a Content-Security-Policy into an HTML page as a <meta> element. insert_policy_meta() first
 * has meta_policy() drop the directives a <meta> cannot carry, then escapes the rest for the
 * attribute. It looks for an opening <head>, then for <html>, and otherwise puts a new head in
 * front of the text. The page is scanned for these tags, not parsed.
 */
#include "qt_html.hpp"

#include <algorithm>
#include <cctype>

namespace qv::fw::qt {

namespace {
// Works character by character, so the ampersands it writes are not escaped again. The quote
// matters most: a bare one would end the content attribute.
std::string escape_attribute(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// Position just after the '>' of the first <tag ...> outside comments
// (case-insensitive), or npos. A commented-out <head> must not take the policy.
std::size_t after_open_tag(std::string_view html, std::string_view tag) {
  // Lowercasing byte by byte keeps the length, so positions found in the copy hold in the
  // original.
  std::string lower(html);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const std::string needle = "<" + std::string(tag);
  for (std::size_t pos = lower.find('<'); pos != std::string::npos; pos = lower.find('<', pos + 1)) {
    if (lower.compare(pos, 4, "<!--") == 0) {
      const auto end = lower.find("-->", pos + 4);
      if (end == std::string::npos) return std::string::npos;
      // Leaves pos on the comment's '>', and the loop goes on searching just behind it.
      pos = end + 2;
      continue;
    }
    if (lower.compare(pos, needle.size(), needle) != 0) continue;
    // The name has to end here, or <header> would pass for <head>.
    const char next = pos + needle.size() < lower.size() ? lower[pos + needle.size()] : '\0';
    if (next != '>' && next != '/' && !std::isspace(static_cast<unsigned char>(next))) continue;
    const auto close = lower.find('>', pos);
    return close == std::string::npos ? std::string::npos : close + 1;
  }
  return std::string::npos;
}
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// Directives a policy in a <meta> does not support: the engine ignores them
// there and logs an error on every load.
bool header_only(std::string_view directive) {
  // Without a space find_first_of gives npos, and min then takes the whole directive, as for a
  // bare "sandbox".
  std::string name(directive.substr(0, std::min(directive.find_first_of(" \t\n\r\f"), directive.size())));
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name == "frame-ancestors" || name == "report-uri" || name == "sandbox";
}
}  // namespace

// Splits at semicolons and joins what is left: "default-src 'self'; ; sandbox" becomes
// "default-src 'self'".
std::string meta_policy(std::string_view policy) {
  std::string out;
  while (!policy.empty()) {
    const auto end = std::min(policy.find(';'), policy.size());
    const std::string_view directive = trimmed(policy.substr(0, end));
    // Removes the semicolon as well; min covers the last directive, which may have none.
    policy.remove_prefix(std::min(end + 1, policy.size()));
    if (directive.empty() || header_only(directive)) continue;
    if (!out.empty()) out += "; ";
    out += directive;
  }
  return out;
}

std::string insert_policy_meta(std::string_view html, std::string_view policy) {
  std::string meta =
      "<meta http-equiv=\"Content-Security-Policy\" content=\"" + escape_attribute(meta_policy(policy)) + "\">";
  std::string out(html);
  if (auto head = after_open_tag(html, "head"); head != std::string::npos) return out.insert(head, meta);
  if (auto root = after_open_tag(html, "html"); root != std::string::npos)
    return out.insert(root, "<head>" + meta + "</head>");
  return "<head>" + meta + "</head>" + out;
}

}  // namespace qv::fw::qt
