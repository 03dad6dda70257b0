// What an install cut short left beside the program, removed at the next start.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "src/handover_watch.hpp"
#include "src/updater_record.hpp"
#include "src/updater_replace.hpp"
#include "src/updater_staged_copies.hpp"
#include "src/updater_version_probe.hpp"
#include "tests/transfers/transfer_support.hpp"
#include "tests/updater/updater_support.hpp"

namespace qv::shell {
namespace {

// An install cut short (the process killed after the package was staged, or
// between the second name and the rename) leaves the staged copy. The next
// start removes every one of those, and nothing else.
TEST(StagedCopiesTest, AStartRemovesTheStagedCopiesAnInstallLeftBehind) {
  testing::TempDir dir;
  const auto exe = dir / "quorvel";
  const std::string old_program = testing::stand_in("0.1.5"), package = testing::stand_in("0.2.0");
  testing::write_file(exe, old_program);
  chmod(exe.c_str(), 0755);
  const auto digest = sha256_hex(testing::bytes(old_program));
  auto left = stage_package(exe, testing::bytes(package));  // killed before the second name
  ASSERT_TRUE(left);
  auto linked = stage_package(exe, testing::bytes(package));  // killed between it and the rename
  ASSERT_TRUE(linked);
  ASSERT_TRUE(std::filesystem::copy_file(exe, previous_executable(exe)));
  // Names that are not the updater's, or not files of this user's.
  const std::vector<std::string> others = {".quorvel-abc", ".quorvel-ABCDEF.bak", "quorvel-ABCDEF", ".quorvel-AB_DEF"};
  for (const auto& name : others) testing::write_file(dir / name, "someone else's");
  std::filesystem::create_directory(dir / ".quorvel-FOLDER");
  std::filesystem::create_symlink(exe, dir / ".quorvel-LINK01");
  ASSERT_TRUE(write_updater_record(exe, {}));

  auto found = stale_staged_copies(exe);
  std::sort(found.begin(), found.end());
  auto expected = std::vector<std::filesystem::path>{left.value(), linked.value()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
  EXPECT_EQ(remove_stale_staged_copies(dir / "quorvel"), 2u);
  EXPECT_FALSE(hand_over_left_unfinished(exe));  // the kept copy is the program itself

  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".quorvel-ABCDEF.bak", ".quorvel-AB_DEF", ".quorvel-FOLDER", ".quorvel-LINK01",
                                             ".quorvel-abc", ".quorvel.installed-release", "quorvel", "quorvel-ABCDEF"}));
  // The program is the old one, whole, and starts.
  EXPECT_EQ(sha256_hex(testing::bytes(testing::read_file(exe))), digest);
  EXPECT_TRUE(probe_program(exe, "0.1.5"));
}

}  // namespace
}  // namespace qv::shell
