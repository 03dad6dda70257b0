// Unpacking a ZIP update package into a private folder: nothing lands
// outside it, and the installer inside is found in archive order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "framework/core/result.hpp"

namespace qv::shell {

// Unpacks every entry below `folder`; returns the first top-level .exe or .msi
// in archive order (not the file system's, which would make the pick arbitrary).
// Fails for an entry that would land outside the folder, a link, or an
// archive without an installer.
fw::Result<std::filesystem::path> unpack_installer_zip(std::span<const std::uint8_t> zip, const std::filesystem::path& folder);

}  // namespace qv::shell
