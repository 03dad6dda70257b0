// Package kinds by their first bytes.
#include <gtest/gtest.h>

#include <vector>

#include "src/updater_package_kind.hpp"

namespace qv::shell {
namespace {

// Takes ints so that characters and numbers can share one list; the range constructor turns each
// into a byte.
std::vector<std::uint8_t> b(std::initializer_list<int> v) { return std::vector<std::uint8_t>(v.begin(), v.end()); }

TEST(PackageKindTest, RecognisedByTheFirstBytes) {
  // The near misses all give None: seven of the installer's eight bytes, a lone P, no bytes at
  // all, and PK followed by 1, 2. PK00 in front of PK 3 4 still counts as Zip.
  const std::pair<std::vector<std::uint8_t>, PackageKind> cases[] = {
      {b({'P', 'K', 3, 4, 0}), PackageKind::Zip},
      {b({'P', 'K', 5, 6}), PackageKind::Zip},
      {b({'P', 'K', 7, 8}), PackageKind::Zip},
      {b({'P', 'K', '0', '0', 'P', 'K', 3, 4}), PackageKind::Zip},
      {b({'M', 'Z'}), PackageKind::WindowsExecutable},
      {b({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}), PackageKind::WindowsInstaller},
      {b({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A}), PackageKind::None},
      {b({0x7F, 'E', 'L', 'F', 2}), PackageKind::LinuxExecutable},
      {b({'P'}), PackageKind::None},
      {b({}), PackageKind::None},
      {b({'P', 'K', 1, 2}), PackageKind::None},
  };
  // The size helps find the failing row, though three rows have four bytes.
  for (const auto& [bytes, kind] : cases) EXPECT_EQ(detect_package_kind(bytes), kind) << bytes.size();
}

}  // namespace
}  // namespace qv::shell
