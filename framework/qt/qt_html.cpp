#include "qt_html.hpp"

#include <algorithm>
#include <cctype>

namespace qv::fw::qt {

namespace {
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
  std::string lower(html);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const std::string needle = "<" + std::string(tag);
  for (std::size_t pos = lower.find('<'); pos != std::string::npos; pos = lower.find('<', pos + 1)) {
    if (lower.compare(pos, 4, "<!--") == 0) {
      const auto end = lower.find("-->", pos + 4);
      if (end == std::string::npos) return std::string::npos;
      pos = end + 2;
      continue;
    }
    if (lower.compare(pos, needle.size(), needle) != 0) continue;
    const char next = pos + needle.size() < lower.size() ? lower[pos + needle.size()] : '\0';
    if (next != '>' && next != '/' && !std::isspace(static_cast<unsigned char>(next))) continue;
    const auto close = lower.find('>', pos);
    return close == std::string::npos ? std::string::npos : close + 1;
  }
  return std::string::npos;
}
}  // namespace

std::string insert_policy_meta(std::string_view html, std::string_view policy) {
  std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" + escape_attribute(policy) + "\">";
  std::string out(html);
  if (auto head = after_open_tag(html, "head"); head != std::string::npos) return out.insert(head, meta);
  if (auto root = after_open_tag(html, "html"); root != std::string::npos)
    return out.insert(root, "<head>" + meta + "</head>");
  return "<head>" + meta + "</head>" + out;
}

}  // namespace qv::fw::qt
