// The old process's side of the hand-over, with stand-in programs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "src/handover_watch.hpp"
#include "src/updater_record.hpp"
#include "src/updater_replace.hpp"
#include "tests/transfers/transfer_support.hpp"
#include "tests/updater/updater_support.hpp"

namespace qv::shell {
namespace {

// After the replacement the old process starts the new program and watches it
// until it says it is healthy. One that cannot start, dies or stays silent
// before is the cue to put the old program back, remember the release, and
// start the old program in its place, which then runs (exit code 0 here: the
// stand-in ends). The stand-in says it is healthy 1.5 s after its first
// paint, so these hand-overs ask for one second.
class HandOverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exe = dir / "quorvel";
    testing::write_file(exe, old_program);
    chmod(exe.c_str(), 0755);
    setenv("QV_STAND_IN_LOG", (dir / "log").c_str(), 1);
    old_release = describe_package("0.1.5", "c2lnbmF0dXJl", testing::bytes(old_program));
    ASSERT_TRUE(record_installed_release(exe, old_release));
  }
  void TearDown() override { unsetenv("QV_STAND_IN_LOG"); }
  void install(const std::string& program) {
    auto staged = stage_package(exe, testing::bytes(program));
    ASSERT_TRUE(staged);
    ASSERT_TRUE(replace_executable(exe, staged.value()));
    new_release = describe_package("0.2.0", "c2lnbmF0dXJl", testing::bytes(program));
    ASSERT_TRUE(record_installed_release(exe, new_release));
  }
  std::string log() { return std::filesystem::exists(dir / "log") ? testing::read_file(dir / "log") : ""; }

  testing::TempDir dir;
  std::filesystem::path exe;
  const std::string old_program = testing::stand_in("0.1.5");
  InstalledRelease old_release, new_release;
  const HandOverTimes quick{std::chrono::seconds(4), std::chrono::seconds(1)};
};

TEST_F(HandOverTest, TheOldProcessEndsOnceTheNewProgramSaysItIsHealthy) {
  install(testing::stand_in("0.2.0"));
  EXPECT_EXIT(start_instead({exe, {"--hidden"}}, quick), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(log(), "0.2.0 ready --hidden\n");
  EXPECT_EQ(testing::file_digest(exe), testing::digest(testing::stand_in("0.2.0")));
  // Removed by the old process once it has the word, never before.
  EXPECT_FALSE(std::filesystem::exists(previous_executable(exe)));
  auto record = read_updater_record(exe);
  ASSERT_TRUE(record.installed);
  EXPECT_EQ(record.installed->version, "0.2.0");
  EXPECT_FALSE(record.failed);
}

TEST_F(HandOverTest, ANewProgramThatDoesNotStartIsReplacedByTheOldOneWhichStartsAgain) {
  const struct {
    const char* what;
    std::string program;
    std::string cause;
    std::string log;
  } cases[] = {
      {"a bare ELF header", testing::elf_package(64), "Exec format error", ""},
      {"a program that crashes once started", testing::stand_in("0.2.0", "crash"), "ended with signal 11",
       "0.2.0 crash --hidden\n"},
      // Its window shows, and then the engine or the page brings it down.
      {"a program that crashes a second after it said it started", testing::stand_in("0.2.0", "crash-after-started"),
       "ended with signal 11 after its window showed", "0.2.0 crash-after-started --hidden\n"},
      {"a program that crashes after its first screen painted", testing::stand_in("0.2.0", "crash-after-painted"),
       "ended with signal 11 after its first screen painted", "0.2.0 crash-after-painted --hidden\n"},
      // Asked to end first, so what it writes stays whole.
      {"a program that never says it started", testing::stand_in("0.2.0", "silent"),
       "did not say it had started within 4 s", "0.2.0 silent --hidden\n0.2.0 silent asked to end\n"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(dir / "log");
    install(c.program);
    EXPECT_EXIT(start_instead({exe, {"--hidden"}}, quick), ::testing::ExitedWithCode(0),
                "the updated program could not be started: .*" + c.cause + ".*; the previous program was put back")
        << c.what;
    // The old program is back, the same bytes, and it was started again with the same arguments.
    EXPECT_EQ(testing::file_digest(exe), testing::digest(old_program)) << c.what;
    EXPECT_FALSE(std::filesystem::exists(previous_executable(exe))) << c.what;
    EXPECT_EQ(log(), c.log + "0.1.5 ready --hidden\n") << c.what;
    auto record = read_updater_record(exe);
    ASSERT_TRUE(record.installed && record.failed) << c.what;
    EXPECT_EQ(record.installed->sha256, old_release.sha256) << c.what;
    EXPECT_EQ(record.failed->version, "0.2.0") << c.what;
    EXPECT_EQ(record.failed->sha256, new_release.sha256) << c.what;
  }
}

// The old process was killed while it watched, and the new program died
// before it was healthy: the next start finds the kept program, watches
// itself as the old process would have, and puts the old program back.
TEST_F(HandOverTest, AStartAfterAnUnfinishedHandOverWatchesItselfAndPutsTheOldProgramBack) {
  auto start = [this] {
    if (hand_over_left_unfinished(exe)) start_instead({exe, {"--hidden"}}, quick, true);
    std::exit(3);  // a start that is not watched runs on here
  };
  install(testing::stand_in("0.2.0", "crash-after-started"));
  EXPECT_EXIT(start(), ::testing::ExitedWithCode(0), "ended with signal 11 after its window showed; the previous program was put back");
  EXPECT_EQ(testing::file_digest(exe), testing::digest(old_program));
  EXPECT_EQ(log(), "0.2.0 crash-after-started --hidden\n0.1.5 ready --hidden\n");
  auto record = read_updater_record(exe);
  ASSERT_TRUE(record.installed && record.failed);
  EXPECT_EQ(record.installed->sha256, old_release.sha256);
  EXPECT_EQ(record.failed->sha256, new_release.sha256);
  // The program put back is watched no more.
  EXPECT_EXIT(start(), ::testing::ExitedWithCode(3), "");

  // A release that gets healthy is kept, and the kept program goes.
  std::filesystem::remove(dir / "log");
  ASSERT_TRUE(record_installed_release(exe, old_release));
  install(testing::stand_in("0.2.0"));
  EXPECT_EXIT(start(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(log(), "0.2.0 ready --hidden\n");
  EXPECT_EQ(testing::file_digest(exe), testing::digest(testing::stand_in("0.2.0")));
  EXPECT_FALSE(std::filesystem::exists(previous_executable(exe)));

  // Cut short between the second name and the rename, the kept program is
  // the program itself: no release to watch, and the copy goes.
  ASSERT_TRUE(std::filesystem::copy_file(exe, previous_executable(exe)));
  EXPECT_EXIT(start(), ::testing::ExitedWithCode(3), "");
  EXPECT_FALSE(std::filesystem::exists(previous_executable(exe)));
}

}  // namespace
}  // namespace qv::shell
