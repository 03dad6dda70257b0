// What kind of update package the bytes are, by their first bytes.
#pragma once

#include <cstdint>
#include <span>

namespace qv::shell {

enum class PackageKind { None, Zip, WindowsExecutable, WindowsInstaller, LinuxExecutable };

PackageKind detect_package_kind(std::span<const std::uint8_t> bytes);

}  // namespace qv::shell
