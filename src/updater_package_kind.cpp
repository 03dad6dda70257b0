/*
 * Tells package kinds apart by comparing leading bytes with fixed prefixes; nothing after the
 * prefix is looked at, so a match does not show that the package is complete.
 */
#include "updater_package_kind.hpp"

#include <algorithm>
#include <initializer_list>

namespace qv::shell {

PackageKind detect_package_kind(std::span<const std::uint8_t> b) {
  auto starts = [&b](std::initializer_list<std::uint8_t> prefix) {
    // The size test keeps the comparison inside the span: three bytes can match the two-byte
    // prefix but not a four-byte one.
    return b.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), b.begin());
  };
  if (b.size() < 2) return PackageKind::None;
  if (starts({'P', 'K', 3, 4}) || starts({'P', 'K', 5, 6}) || starts({'P', 'K', 7, 8}) ||
      starts({'P', 'K', '0', '0', 'P', 'K', 3, 4}))
    return PackageKind::Zip;
  if (starts({'M', 'Z'})) return PackageKind::WindowsExecutable;
  if (starts({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1})) return PackageKind::WindowsInstaller;
  if (starts({0x7F, 'E', 'L', 'F'})) return PackageKind::LinuxExecutable;
  return PackageKind::None;
}

}  // namespace qv::shell
