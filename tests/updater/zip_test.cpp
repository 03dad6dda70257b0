// Unpacking a ZIP package: nothing lands outside its folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "src/updater_zip.hpp"
#include "tests/transfers/transfer_support.hpp"
#include "tests/updater/updater_support.hpp"

namespace qv::shell {
namespace {

// Feeds the unpacker one-entry archives whose names climb out by parent segment, absolute path or
// backslash, and expects false each time.
TEST(ZipPackageTest, AnEntryOutsideItsFolderIsRefused) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir / "unpack");
  for (const char* name : {"../evil.exe", "/tmp/evil.exe", "..\\evil.exe"}) {
    EXPECT_FALSE(unpack_installer_zip(testing::zip_archive({{name, "evil"}}), dir / "unpack"))
        << name;
  }
  // "../evil.exe" would land here; the next check also catches "..\evil.exe" kept as a plain file
  // name.
  EXPECT_FALSE(std::filesystem::exists(dir / "evil.exe"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "unpack"));
}

}  // namespace
}  // namespace qv::shell
