// The Linux halves of two facilities against the real thing: the local-socket
// hand-over between two processes of one application, and X11 key grabs on
// the test display (driven with xdotool).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "framework/qt/qt_global_shortcut.hpp"
#include "framework/qt/qt_single_instance.hpp"

#include <X11/Xlib.h>
#undef Status

namespace qv::fw::qt {
namespace {

// Tests the single-instance hand-over and the X11 shortcut service against real sockets and a real
// X server. application creates one QApplication for the process and gives null without DISPLAY,
// in which case both fixtures skip their tests. Waiting goes through spin_until, which keeps Qt's
// event loop turning until a condition holds or time runs out. Where a later process is needed, a
// thread with its own QtInstanceService plays it, and a fresh identifier per test keeps the
// sockets apart. The shortcut tests press keys with xdotool or compete for a key over a second X
// connection.
QApplication* application() {
  // QApplication keeps using argc and argv for as long as it lives, so they have to be static.
  static int argc = 1;
  static char name[] = "qt_facility_tests";
  static char* argv[] = {name, nullptr};
  // Qt allows one application object at a time, and the static initialiser runs once. DISPLAY is
  // checked first because QApplication ends the process when it cannot reach a display.
  static QApplication* app = std::getenv("DISPLAY") ? new QApplication(argc, argv) : nullptr;
  return app;
}

// Runs the event loop until `done` holds; false when it never did.
template <class F>
bool spin_until(F done, int ms = 10000) {
  QElapsedTimer timer;
  timer.start();
  // The condition is tested before the clock, so one that already holds returns true without
  // processing an event.
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    // The limit of 20 ms keeps a steady stream of events from holding up the time check.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!application()) GTEST_SKIP() << "needs a display";
    // mkdtemp writes the final name into this buffer, so it has to be a writable array.
    char pattern[] = "/tmp/qv-instance-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    runtime_ = pattern;
    std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    // Short: a socket path has little room.
    static int next = 0;
    // The process id and a counter make the name unique: process 4711 uses qv.t4711.0, then
    // qv.t4711.1.
    identifier_ = "qv.t" + std::to_string(::getpid()) + "." + std::to_string(next++);
  }
  void TearDown() override {
    // TearDown also runs after a skip, when no directory was created and the path is still empty.
    if (!runtime_.empty()) std::filesystem::remove_all(runtime_);
  }
  std::filesystem::path runtime_;
  std::string identifier_;
};

TEST_F(SingleInstanceTest, WithNoneRunningTheProcessStartsAndThenTakesLaterStarts) {
  // The callback gets an exit code once a hand-over has succeeded. The first process finds nobody
  // to hand over to, so a call here is a failure.
  QtInstanceService first([](int) { FAIL() << "the first process must not end"; });
  EXPECT_FALSE(first.hand_over(identifier_, {"/bin/q"}));
  std::vector<std::vector<std::string>> received;
  ASSERT_TRUE(first.accept(identifier_, [&](std::vector<std::string> argv) { received.push_back(std::move(argv)); }));

  // Starts at -1 so that a callback that was not called differs from one called with exit code 0.
  std::atomic<int> ended{-1};
  std::atomic<bool> handed{false};
  // hand_over waits on its own thread for the answer, while the first service needs this thread's
  // event loop to give one. Doing both on one thread would stall.
  std::thread later([&] {
    QtInstanceService second([&](int code) { ended = code; });
    handed = second.hand_over(identifier_, {"/bin/q", "quorvel://invite/abc", "çok güzel"});
  });
  ASSERT_TRUE(spin_until([&] { return !received.empty(); }));
  later.join();
  EXPECT_TRUE(handed);
  EXPECT_EQ(ended, 0);
  // The arguments come through unchanged and in order, including a space and letters outside
  // ASCII.
  EXPECT_EQ(received[0], (std::vector<std::string>{"/bin/q", "quorvel://invite/abc", "çok güzel"}));
}

TEST_F(SingleInstanceTest, AHandOverNobodyAnswersFailsAndTheProcessStartsNormally) {
  // Something holds the name but never answers, like a process that hangs.
  QLocalServer mute;
  // A listening server is enough for a client to connect, but nothing here reads or replies, so
  // hand_over has to give up by itself.
  ASSERT_TRUE(mute.listen(QtInstanceService::socket_path(identifier_)));
  // Starts as true, so the false expected at the end must have come from hand_over.
  std::atomic<bool> handed{true};
  std::atomic<bool> finished{false};
  std::thread later([&] {
    QtInstanceService second([](int) { ADD_FAILURE() << "must not end"; });
    handed = second.hand_over(identifier_, {"/bin/q"});
    finished = true;
  });
  // Longer than the default of 10 seconds, to leave room for the time hand_over itself spends
  // waiting.
  ASSERT_TRUE(spin_until([&] { return finished.load(); }, 30000));
  later.join();
  EXPECT_FALSE(handed);

  mute.close();
  QtInstanceService second;
  EXPECT_TRUE(second.accept(identifier_, [](std::vector<std::string>) {}));
}

TEST_F(SingleInstanceTest, ALeftoverSocketFileDoesNotStopAStart) {
  {
    // Closing the server removes its socket file, which is why a file is written at the same path
    // afterwards.
    QLocalServer gone;
    ASSERT_TRUE(gone.listen(QtInstanceService::socket_path(identifier_)));
  }
  // The file of a process that died without closing its server.
  std::ofstream(QtInstanceService::socket_path(identifier_).toStdString()) << "";
  QtInstanceService service([](int) { ADD_FAILURE() << "must not end"; });
  EXPECT_FALSE(service.hand_over(identifier_, {"/bin/q"}));
  // A socket cannot be bound to a path that already exists, so accept has to get past the leftover
  // file.
  EXPECT_TRUE(service.accept(identifier_, [](std::vector<std::string>) {}));
}

TEST_F(SingleInstanceTest, GarbageOnTheSocketReachesNobody) {
  QtInstanceService first;
  int received = 0;
  ASSERT_TRUE(first.accept(identifier_, [&](std::vector<std::string>) { ++received; }));
  QLocalSocket socket;
  socket.connectToServer(QtInstanceService::socket_path(identifier_));
  ASSERT_TRUE(socket.waitForConnected(2000));
  // The first line is valid JSON with numbers where strings belong, and the second is not JSON at
  // all.
  socket.write("{\"argv\": [1, 2]}\nnot json\n");
  socket.flush();
  // Ends when the connection is closed or when 10 ms pass without a reply; the test accepts
  // either.
  ASSERT_TRUE(spin_until([&] { return socket.state() == QLocalSocket::UnconnectedState ||
                                      !socket.waitForReadyRead(10); }, 5000));
  QCoreApplication::processEvents();
  EXPECT_EQ(received, 0);
}

class X11ShortcutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // application() has to come first: it creates the object that picks the platform, and a null
    // result skips the platform check.
    if (!application() || QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X11 display";
    service_ = make_x11_shortcuts();
    ASSERT_TRUE(service_);
  }
  // std::system returns once xdotool has ended, but the key events still have to travel through
  // the X server, so callers wait with spin_until.
  static void xdotool(const std::string& args) { ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args; }

  // Turns the callback-style grab into a returned status by running the event loop until the reply
  // arrives. The press callback keeps the events pointer, so the vector has to outlive the grab.
  fw::Status grab(const std::string& text, std::vector<ShortcutState>* events) {
    std::optional<fw::Status> result;
    service_->grab(*parse_accelerator(text), [events](ShortcutState s) { events->push_back(s); },
                   [&](fw::Status s) { result = s; });
    EXPECT_TRUE(spin_until([&] { return result.has_value(); }));
    // Without a reply in time this gives an error and does not read an empty optional.
    return result.value_or(make_error("no answer"));
  }

  std::unique_ptr<GlobalShortcutService> service_;
};

TEST_F(X11ShortcutTest, PressAndReleaseAreReportedWithCapsLockOnToo) {
  std::vector<ShortcutState> events;
  ASSERT_TRUE(grab("CommandOrControl+Alt+Shift+F11", &events));
  xdotool("keydown ctrl+alt+shift+F11");
  ASSERT_TRUE(spin_until([&] { return events.size() >= 1; }));
  xdotool("keyup ctrl+alt+shift+F11");
  ASSERT_TRUE(spin_until([&] { return events.size() >= 2; }));
  EXPECT_EQ(events, (std::vector<ShortcutState>{ShortcutState::Pressed, ShortcutState::Released}));

  // To X11 Caps Lock is one more modifier, and a grab matches only its exact modifier set. The
  // service therefore has to grab a Caps Lock variant as well.
  xdotool("key Caps_Lock");
  xdotool("keydown ctrl+alt+shift+F11");
  xdotool("keyup ctrl+alt+shift+F11");
  // Switches Caps Lock off again, since the state belongs to the display and would outlast this
  // test.
  xdotool("key Caps_Lock");
  // Two events from the first press and release, plus two from this one.
  EXPECT_TRUE(spin_until([&] { return events.size() >= 4; })) << "the Caps Lock variant was not grabbed";

  service_->release(*parse_accelerator("CommandOrControl+Alt+Shift+F11"));
  xdotool("key ctrl+alt+shift+F11");
  // A condition that cannot hold simply processes events for 300 ms, giving a stray report time to
  // arrive. The false result is expected.
  spin_until([] { return false; }, 300);
  EXPECT_EQ(events.size(), 4u);
}

TEST_F(X11ShortcutTest, AGrabAnotherClientHoldsFailsAndLeavesNothingBehind) {
  // A second connection counts as another client, and the X server refuses a grab that a different
  // client already holds.
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  const KeyCode key = XKeysymToKeycode(other, XStringToKeysym("F12"));
  const unsigned modifiers = ControlMask | Mod1Mask | ShiftMask;
  // The other client holds only the Caps Lock variant; ours must still fail whole.
  XGrabKey(other, key, modifiers | LockMask, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
  // Waits until the server has handled the grab, so that it is in place before the service tries
  // its own.
  XSync(other, False);

  std::vector<ShortcutState> events;
  auto refused = grab("CommandOrControl+Alt+Shift+F12", &events);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("another application already uses"), std::string::npos);

  // Had we kept any variant, the other client's grab of it would fail now.
  XUngrabKey(other, key, modifiers | LockMask, DefaultRootWindow(other));
  // Static because an Xlib error handler is a plain function pointer, so the lambda cannot capture
  // a local.
  static bool bad_access = false;
  // Xlib's default handler ends the process on an error; this one turns BadAccess into a failed
  // expectation.
  auto previous = XSetErrorHandler([](Display*, XErrorEvent* e) {
    if (e->error_code == BadAccess) bad_access = true;
    return 0;
  });
  // The variant without Caps Lock was free when the service tried, so it is one that could have
  // been left grabbed.
  XGrabKey(other, key, modifiers, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
  // Errors arrive asynchronously, so the sync has to happen while the handler above is still
  // installed.
  XSync(other, False);
  XSetErrorHandler(previous);
  EXPECT_FALSE(bad_access);
  XCloseDisplay(other);

}

}  // namespace
}  // namespace qv::fw::qt
