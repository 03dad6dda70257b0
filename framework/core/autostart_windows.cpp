/*
 * Builds and reads the registry values for start at sign-in without touching the registry, so the
 * caller does the reading and writing and these functions need no Windows API.
 */
#include "autostart_windows.hpp"

#include "windows_command_line.hpp"

namespace qv::fw {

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
