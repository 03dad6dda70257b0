// Start at sign-in on Windows, as pure functions for the backend that will use
// them: the value under HKCU\SOFTWARE\Microsoft\Windows\CurrentVersion\Run named
// after the application, and the switch Explorer keeps under
// ...\Explorer\StartupApproved\Run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::fw {

inline constexpr const char* kWindowsRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const char* kWindowsStartupApprovedKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// "\"<program>\" --hidden": the program always quoted, each argument as needed.
std::string windows_run_value(std::string_view program, const std::vector<std::string>& args);
// Explorer's switch: absent means enabled; a first byte with the low bit set
// (0x03, 0x07) means the user turned the entry off.
bool windows_startup_approved(const std::vector<std::uint8_t>& value);
// The value that turns the entry on again: 0x02 and eleven zero bytes.
std::vector<std::uint8_t> windows_startup_enabled_value();

}  // namespace qv::fw
