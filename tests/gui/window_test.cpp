// The real program's main window under a bare X server: its size and title,
// --hidden without a tray host, and a window manager's close request.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gui_support.hpp"

namespace qv::gui {
namespace {

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto reason = missing_display_reason(); !reason.empty()) GTEST_SKIP() << reason;
    ASSERT_TRUE(x.connected()) << "cannot open display " << std::getenv("DISPLAY");
    if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS"); bus && *bus) {
      bus_address = bus;
    } else {
      // Without a given bus the engine would start one through X11 and leave it behind.
      private_bus = std::make_unique<DbusSession>();
      ASSERT_TRUE(private_bus->started()) << "could not start a session bus";
      bus_address = private_bus->address();
    }
    if (bus_has_tray_watcher(bus_address))
      GTEST_SKIP() << "the session bus has a tray host; these tests are about running without one";
  }

  std::optional<TopLevel> wait_for_window(Quorvel& app, const std::function<bool(const TopLevel&)>& condition,
                                          std::chrono::milliseconds timeout = kStartTimeout) {
    std::optional<TopLevel> seen;
    eventually(
        [&] {
          seen = x.find(app.pid(), "Quorvel");
          return (seen && condition(*seen)) || !app.process().alive();
        },
        timeout);
    return seen;
  }

  XServer x;
  std::unique_ptr<DbusSession> private_bus;
  std::string bus_address;
};

TEST_F(MainWindow, StartsMappedAt1280x800TitledQuorvel) {
  Quorvel app({}, bus_address);
  auto window = wait_for_window(app, [](const TopLevel& w) { return w.mapped; });
  ASSERT_TRUE(window && window->mapped) << app.process().describe_end() << "\n" << app.output_tail();
  EXPECT_EQ(window->width, 1280);
  EXPECT_EQ(window->height, 800);
  EXPECT_FALSE(window->initial_state_iconic);
  EXPECT_FALSE(window->has_net_wm_state("_NET_WM_STATE_HIDDEN"));
}

// With no tray to bring it back, a hidden window would be lost: it starts
// iconic instead. Qt maps it with an iconic initial state and _NET_WM_STATE_HIDDEN,
// so a window manager keeps it as an icon; a bare X server just shows it.
TEST_F(MainWindow, HiddenWithoutATrayHostStartsIconicNeverWithdrawn) {
  Quorvel app({"--hidden"}, bus_address);
  auto window = wait_for_window(app, [](const TopLevel& w) { return w.mapped; });
  ASSERT_TRUE(window) << app.process().describe_end() << "\n" << app.output_tail();
  EXPECT_TRUE(window->mapped) << "the window was withdrawn";
  EXPECT_TRUE(window->initial_state_iconic);
  EXPECT_TRUE(window->has_net_wm_state("_NET_WM_STATE_HIDDEN"));
}

TEST_F(MainWindow, ACloseRequestKeepsTheProcessAndTheWindow) {
  Quorvel app({}, bus_address);
  auto window = wait_for_window(app, [](const TopLevel& w) { return w.mapped; });
  ASSERT_TRUE(window && window->mapped) << app.process().describe_end() << "\n" << app.output_tail();

  x.watch_window_manager_requests();
  x.send_delete_window(window->id);
  // Without a tray host the close becomes a request to iconify.
  EXPECT_TRUE(eventually([&] { return x.iconify_requested(window->id); }))
      << "the program never asked to iconify its window";
  EXPECT_TRUE(app.process().alive()) << app.process().describe_end() << "\n" << app.output_tail();
  EXPECT_TRUE(x.exists(window->id)) << "the window was destroyed";
  auto after = x.find(app.pid(), "Quorvel");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->id, window->id);
}

}  // namespace
}  // namespace qv::gui
