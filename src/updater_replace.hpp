// Placing a verified Linux package: staged beside the running executable,
// renamed over it with the old program kept under a second name, and the old
// program put back when the new one does not become healthy.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "framework/core/result.hpp"

namespace qv::shell {

// Staged copies are named after this and six letters or digits.
inline constexpr std::string_view kStagedNamePrefix = ".quorvel-";

// Writes the package beside `executable` (the link's target), with its mode,
// under a temporary name, so it can be probed before it takes the place.
// Fails with kNoSpaceCause when the disk is full.
fw::Result<std::filesystem::path> stage_package(const std::filesystem::path& executable,
                                                std::span<const std::uint8_t> package);
// Renames the staged program over `executable`, so the old one stays whole
// until the new one is complete. The old program is kept beside it
// (previous_executable) until the new one is healthy.
fw::Status replace_executable(const std::filesystem::path& executable, const std::filesystem::path& staged);
std::filesystem::path previous_executable(const std::filesystem::path& executable);
// Puts the kept program back in place: the new one could not be started.
fw::Status restore_previous_executable(const std::filesystem::path& executable);
// The new program is healthy: the kept one is no longer needed.
void discard_previous_executable(const std::filesystem::path& executable);

// The cause of a failure to place the new program for want of space, so the
// page can say so.
inline constexpr const char* kNoSpaceCause = "there is not enough space beside the program for the new one";
inline bool is_no_space(const fw::Error& error) { return error.message == kNoSpaceCause; }

}  // namespace qv::shell
