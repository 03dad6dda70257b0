// The whole screen goes only to the application's own page: this engine has
// no picker, so a grant is never narrower than everything on the display.
#include <gtest/gtest.h>

#include "shell_harness.hpp"
#include "src/screen_capture.hpp"

namespace qv::shell {
namespace {

using Kind = fw::PermissionRequest::Kind;
using Answer = fw::PermissionAnswer;

// Runs the rule over a table and then through the main window's handler after set-up. The kind is
// decided first: requests other than screen capture get Default whatever their origin. For the two
// capture kinds the origin must equal the application's, and any other origin gets Deny, so the
// view's default never decides about the screen.
TEST(ScreenCapturePermission, OnlyTheApplicationOriginCapturesTheScreen) {
  const std::string app = "http://quorvel.localhost";
  struct Case {
    Kind kind;
    std::string origin;
    Answer expected;
  };
  // The empty origin counts as foreign. A notification request from a foreign origin still gets
  // Default, because this rule judges capture kinds only.
  const Case cases[] = {
      {Kind::ScreenCapture, app, Answer::Allow},
      {Kind::ScreenCaptureWithAudio, app, Answer::Allow},
      {Kind::ScreenCapture, "http://quorvel.localhost:8080", Answer::Deny},
      {Kind::ScreenCapture, "https://quorvel.localhost", Answer::Deny},
      {Kind::ScreenCaptureWithAudio, "https://evil.example", Answer::Deny},
      {Kind::ScreenCapture, "", Answer::Deny},
      {Kind::Microphone, app, Answer::Default},
      {Kind::Camera, app, Answer::Default},
      {Kind::Notifications, "https://evil.example", Answer::Default},
      {Kind::Other, app, Answer::Default},
  };
  for (const auto& c : cases)
    EXPECT_EQ(grant_screen_capture_permission({c.kind, c.origin}, app), c.expected)
        << static_cast<int>(c.kind) << " " << c.origin;
}

// One handler serves both rules, and they refuse differently: the same foreign origin gets Deny
// for the screen but Default for the microphone.
TEST(ScreenCapturePermission, TheWindowHandlerAnswersTheMicrophoneAndTheScreen) {
  testing::Shell shell;
  ASSERT_TRUE(shell.setup());
  auto main = shell.main();
  EXPECT_EQ(main->request_permission({Kind::ScreenCapture, "http://quorvel.localhost"}), Answer::Allow);
  EXPECT_EQ(main->request_permission({Kind::ScreenCaptureWithAudio, "http://quorvel.localhost"}), Answer::Allow);
  EXPECT_EQ(main->request_permission({Kind::ScreenCapture, "http://127.0.0.1:9000"}), Answer::Deny);
  EXPECT_EQ(main->request_permission({Kind::Microphone, "http://quorvel.localhost"}), Answer::Allow);
  EXPECT_EQ(main->request_permission({Kind::Microphone, "http://127.0.0.1:9000"}), Answer::Default);
}

}  // namespace
}  // namespace qv::shell
