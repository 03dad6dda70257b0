#include "autostart_windows.hpp"

namespace qv::fw {

std::string windows_quote_argument(std::string_view arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(arg);
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a quote: there they are doubled, and the quote escaped.
    if (c == '"') out.append(backslashes * 2 + 1, '\\');
    else out.append(backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');  // so the closing quote stays a quote
  return out + "\"";
}

std::string windows_run_value(std::string_view program, const std::vector<std::string>& args) {
  std::string value = "\"" + std::string(program) + "\"";
  for (const auto& arg : args) value += " " + windows_quote_argument(arg);
  return value;
}

bool windows_startup_approved(const std::vector<std::uint8_t>& value) {
  return value.empty() || (value[0] & 1) == 0;
}

std::vector<std::uint8_t> windows_startup_enabled_value() {
  std::vector<std::uint8_t> value(12, 0);
  value[0] = 0x02;
  return value;
}

}  // namespace qv::fw
