// The version probe, run as the updater runs it before anything is replaced.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "src/updater_version_probe.hpp"
#include "tests/transfers/transfer_support.hpp"
#include "tests/updater/updater_support.hpp"

namespace qv::shell {
namespace {

TEST(VersionProbeTest, OnlyAProgramThatAnswersTheProbeWithItsVersionPasses) {
  testing::TempDir dir;
  // `lasting`: the same package fails every time, so it is remembered as failed.
  const struct {
    std::string program, failure;
    bool lasting;
    bool held_open = false;  // still open for writing somewhere, as a forked copy may hold it
  } cases[] = {
      {testing::stand_in("0.2.0"), "", false},
      {testing::stand_in("0.3.0"), "reports version \"0.3.0\", not 0.2.0", true},
      {testing::truncated(testing::stand_in("0.2.0")), "when probed", true},
      {testing::elf_package(64), "cannot be started: Exec format error", true},
      {testing::stand_in("0.2.0", "deaf"), "did not answer the version probe within 3000 ms", true},
      {testing::stand_in("0.2.0"), "cannot be started: Text file busy", false, true},
  };
  for (const auto& c : cases) {
    const auto path = dir / "candidate";
    testing::write_file(path, c.program);
    chmod(path.c_str(), 0755);
    const int writer = c.held_open ? open(path.c_str(), O_WRONLY | O_CLOEXEC) : -1;
    auto probed = probe_program(path, "0.2.0", std::chrono::seconds(3));
    if (writer >= 0) close(writer);
    if (c.failure.empty()) {
      EXPECT_TRUE(probed) << probed.error().message;
    } else {
      ASSERT_FALSE(probed) << c.failure;
      EXPECT_NE(probed.error().message.find(c.failure), std::string::npos) << probed.error().message;
      EXPECT_EQ(probed.lasting, c.lasting) << c.failure;
    }
  }
  EXPECT_TRUE(is_version_probe({"quorvel", "--version"}));
  EXPECT_FALSE(is_version_probe({"quorvel", "--hidden", "--version"}));
  EXPECT_FALSE(is_version_probe({"quorvel", "quorvel://--version"}));
}

}  // namespace
}  // namespace qv::shell
