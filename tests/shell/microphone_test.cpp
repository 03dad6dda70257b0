// The shell grants the microphone to its own pages and leaves every other
// request to the view's default.
#include <gtest/gtest.h>

#include "framework/core/log.hpp"
#include "shell_harness.hpp"
#include "src/microphone.hpp"

namespace qv::shell {
namespace {

using Kind = fw::PermissionRequest::Kind;
using Answer = fw::PermissionAnswer;

// Checks the rule first as a plain function over a table, then through the handler that set-up
// installs on the main window, and last with that installation failing. Allow needs both the
// microphone kind and an origin equal to the application's; everything else gets Default, which is
// not a denial.
TEST(MicrophonePermission, OnlyTheMicrophoneOfTheApplicationOriginIsGranted) {
  const std::string app = "http://quorvel.localhost";
  struct Case {
    Kind kind;
    std::string origin;
    Answer expected;
  };
  // Another port or scheme already makes a different origin. A combined microphone and camera
  // request is not granted either, although it includes the microphone.
  const Case cases[] = {
      {Kind::Microphone, app, Answer::Allow},
      {Kind::Microphone, "http://quorvel.localhost:8080", Answer::Default},
      {Kind::Microphone, "https://quorvel.localhost", Answer::Default},
      {Kind::Microphone, "https://evil.example", Answer::Default},
      {Kind::Microphone, "", Answer::Default},
      {Kind::Camera, app, Answer::Default},
      {Kind::MicrophoneAndCamera, app, Answer::Default},
      {Kind::Notifications, app, Answer::Default},
      {Kind::ScreenCapture, app, Answer::Default},
      {Kind::Other, app, Answer::Default},
  };
  for (const auto& c : cases)
    EXPECT_EQ(grant_microphone_permission({c.kind, c.origin}, app), c.expected)
        << static_cast<int>(c.kind) << " " << c.origin;
}

TEST(MicrophonePermission, SetUpInstallsTheHandlerOnMain) {
  testing::Shell shell;
  ASSERT_TRUE(shell.setup());
  auto main = shell.main();
  // Only kind and origin are passed; the installed handler already knows the application's origin.
  EXPECT_EQ(main->request_permission({Kind::Microphone, "http://quorvel.localhost"}), Answer::Allow);
  EXPECT_EQ(main->request_permission({Kind::Camera, "http://quorvel.localhost"}), Answer::Default);
}

TEST(MicrophonePermission, AFailedInstallIsOnlyAWarning) {
  std::vector<std::string> warnings;
  // The sink is global and writes to a local vector, so it has to be removed before the test
  // returns.
  fw::log::set_sink([&](fw::log::Level, std::string_view target, std::string_view text) {
    if (target == "app_lib") warnings.emplace_back(text);
  });
  testing::HarnessOptions options;
  options.failures = {"set_permission_handler"};
  testing::Shell shell(options);
  EXPECT_TRUE(shell.setup());  // the tray is still built and start-up goes on
  EXPECT_TRUE(shell.backend().headless_tray().icon().has_value());
  fw::log::set_sink(nullptr);
  ASSERT_EQ(warnings.size(), 1u);
  // rfind with position 0 tests for a prefix; the reason that follows it is not pinned.
  EXPECT_EQ(warnings[0].rfind("failed to configure Windows microphone permissions: ", 0), 0u) << warnings[0];
  // With no handler installed, even the application's own request falls to the default.
  EXPECT_EQ(shell.main()->request_permission({Kind::Microphone, "http://quorvel.localhost"}), Answer::Default);
}

}  // namespace
}  // namespace qv::shell
