// The updater's record beside the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <tuple>

#include "framework/core/json.hpp"
#include "src/updater_record.hpp"
#include "tests/transfers/transfer_support.hpp"
#include "tests/updater/updater_support.hpp"

namespace qv::shell {
namespace {

TEST(UpdaterRecordTest, TheInstalledReleaseIsRecordedBesideTheLinksTarget) {
  testing::TempDir dir;
  const auto exe = dir / "quorvel";
  const std::string package = "\x7f" "ELF new program";
  testing::write_file(exe, package);
  std::filesystem::create_symlink(exe, dir / "link");
  const std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(package.data()), package.size()};
  const InstalledRelease release{"0.2.0+zz", "c2lnbmF0dXJl", sha256_hex(bytes), "ab12"};
  ASSERT_TRUE(record_installed_release(dir / "link", release));
  EXPECT_EQ(installed_release_record(dir / "link"), dir / ".quorvel.installed-release");
  auto read = read_installed_release(exe);
  ASSERT_TRUE(read);
  EXPECT_EQ(std::tie(read->version, read->signature, read->sha256, read->blake2b),
            std::tie(release.version, release.signature, release.sha256, release.blake2b));
  EXPECT_TRUE(runs_installed_package(dir / "link", *read));
  testing::write_file(exe, "another program");
  EXPECT_FALSE(runs_installed_package(exe, *read));
  // A damaged record is no record.
  for (const char* damaged : {"", "{", "[]", R"({"version":"0.2.0","signature":"x"})", R"({"version":1,"signature":"x","sha256":"y"})"}) {
    testing::write_file(installed_release_record(exe), damaged);
    EXPECT_FALSE(read_installed_release(exe)) << damaged;
  }
}

// Fields are only ever added: a record of an older build still reads, and the
// installed release stays at the top level where older builds look for it.
TEST(UpdaterRecordTest, TheRecordKeepsWhatWasInstalledBeforeAndWhatFailed) {
  testing::TempDir dir;
  const auto exe = dir / "quorvel";
  testing::write_file(installed_release_record(exe), R"({"version":"0.1.9","signature":"b2xk","sha256":"aa"})");
  auto older = read_updater_record(exe);
  ASSERT_TRUE(older.installed);
  EXPECT_EQ(older.installed->version, "0.1.9");
  EXPECT_EQ(older.installed->blake2b, "");
  EXPECT_FALSE(older.before || older.failed);

  const InstalledRelease next{"0.2.0", "bmV3", "bb", "cc"};
  ASSERT_TRUE(record_installed_release(exe, next));
  auto installed = read_updater_record(exe);
  ASSERT_TRUE(installed.installed && installed.before);
  EXPECT_EQ(installed.installed->version, "0.2.0");
  EXPECT_EQ(installed.before->version, "0.1.9");
  const auto text = fw::Json::parse(testing::read_file(installed_release_record(exe)));
  EXPECT_EQ(text["version"], "0.2.0");
  EXPECT_EQ(text["sha256"], "bb");

  // It could not start: the one before is the installed one again.
  ASSERT_TRUE(record_failed_release(exe, next, true));
  auto rolled_back = read_updater_record(exe);
  ASSERT_TRUE(rolled_back.installed && rolled_back.failed);
  EXPECT_EQ(rolled_back.installed->version, "0.1.9");
  EXPECT_FALSE(rolled_back.before);
  EXPECT_EQ(std::tie(rolled_back.failed->version, rolled_back.failed->sha256, rolled_back.failed->blake2b),
            std::tie(next.version, next.sha256, next.blake2b));
  // Refused before it replaced anything: the installed one stays.
  ASSERT_TRUE(record_failed_release(exe, {"0.2.1", "eA==", "dd", "ee"}, false));
  EXPECT_EQ(read_updater_record(exe).installed->version, "0.1.9");
  EXPECT_EQ(read_updater_record(exe).failed->version, "0.2.1");
}

}  // namespace
}  // namespace qv::shell
