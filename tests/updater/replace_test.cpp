// Staging a package beside the running executable and renaming it over it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "src/updater_replace.hpp"
#include "tests/transfers/transfer_support.hpp"
#include "tests/updater/updater_support.hpp"

namespace qv::shell {
namespace {

TEST(LinuxReplaceTest, RenamesTheVerifiedPackageOverACopyOfTheExecutable) {
  testing::TempDir dir;
  const auto exe = dir / "quorvel";
  testing::write_file(exe, "old program");
  chmod(exe.c_str(), 0755);
  std::filesystem::create_symlink(exe, dir / "link");
  const std::string package = "\x7f" "ELF new program";
  auto staged = stage_package(dir / "link", {reinterpret_cast<const std::uint8_t*>(package.data()), package.size()});
  ASSERT_TRUE(staged);
  EXPECT_EQ(staged.value().parent_path(), dir.path());
  ASSERT_TRUE(replace_executable(dir / "link", staged.value()));
  EXPECT_EQ(testing::file_digest(exe), testing::digest(package));  // the link's target, not the link
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
  struct stat st{};
  ASSERT_EQ(stat(exe.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  // Nothing is left beside it but the old program, kept until the new one is healthy.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
  EXPECT_EQ(previous_executable(dir / "link"), dir / ".quorvel.previous");
  EXPECT_EQ(testing::read_file(dir / ".quorvel.previous"), "old program");
  discard_previous_executable(dir / "link");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
  EXPECT_FALSE(stage_package(dir / "missing", {}));
  EXPECT_FALSE(replace_executable(dir / "missing", dir / "link"));
}

}  // namespace
}  // namespace qv::shell
