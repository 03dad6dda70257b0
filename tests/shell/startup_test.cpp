// Start-up of the shell: facilities and their settings, the set-up step with
// --hidden, the close request, and the ways the process ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <gmock/gmock.h>
#include <pthread.h>

#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <fstream>
#include <limits>
#include <stdexcept>

#include "framework/core/facilities.hpp"
#include "src/handover_protocol.hpp"
#include "shell_harness.hpp"

namespace qv::shell {
namespace {

using testing::HarnessOptions;
using testing::Shell;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(Facilities, AreInitialisedInRegistrationOrderWithTheirSettings) {
  Shell shell;
  EXPECT_THAT(shell.app().facility_order(),
              ElementsAre("deep-link", "notification", "global-shortcut", "autostart", "updater"));

  auto* shortcuts = shell.app().facility<fw::GlobalShortcutFacility>();
  ASSERT_NE(shortcuts, nullptr);
  EXPECT_THAT(shortcuts->registered_shortcuts(), IsEmpty());

  auto* autostart = shell.app().facility<fw::AutostartFacility>();
  ASSERT_NE(autostart, nullptr);
  EXPECT_THAT(autostart->launch_args(), ElementsAre("--hidden"));

  // Both take their settings from the context.
  auto* deep_link = shell.app().facility<fw::DeepLinkFacility>();
  ASSERT_NE(deep_link, nullptr);
  EXPECT_THAT(deep_link->schemes(), ElementsAre("quorvel"));
  auto* updater = shell.app().facility<fw::UpdaterFacility>();
  ASSERT_NE(updater, nullptr);
  EXPECT_EQ(updater->settings(), shell.app().context().plugins["updater"]);
}

struct HiddenCase {
  const char* name;
  std::vector<std::string> argv;
  bool hides;
};
// Test names carry the case; the default printer would dump its bytes.
void PrintTo(const HiddenCase& c, std::ostream* os) { *os << c.name; }

class HiddenFlag : public ::testing::TestWithParam<HiddenCase> {};

TEST_P(HiddenFlag, HidesMainOnlyForAnExactArgument) {
  const auto& c = GetParam();
  EXPECT_EQ(has_hidden_flag(c.argv), c.hides);

  Shell shell({.argv = c.argv});
  ASSERT_TRUE(shell.setup().ok());
  auto ops = shell.main()->operations();
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "hide"), c.hides ? 1 : 0);
  EXPECT_EQ(shell.main()->visible, !c.hides);
  EXPECT_FALSE(shell.main()->destroyed());
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, HiddenFlag,
    ::testing::Values(
        HiddenCase{"Alone", {"/usr/bin/quorvel", "--hidden"}, true},
        HiddenCase{"AfterADeepLink", {"/usr/bin/quorvel", "quorvel://invite/abc", "--hidden"}, true},
        HiddenCase{"BeforeADeepLink", {"/usr/bin/quorvel", "--hidden", "quorvel://auth?code=x"}, true},
        HiddenCase{"Twice", {"/usr/bin/quorvel", "--hidden", "--hidden"}, true},
        // The program path is walked too.
        HiddenCase{"AsTheProgramPath", {"--hidden"}, true},
        // An argument that is no text does not stop the walk.
        HiddenCase{"AfterANonUtf8Argument", {"/usr/bin/quorvel", "\xff\xfe", "--hidden"}, true},
        HiddenCase{"NoArguments", {"/usr/bin/quorvel"}, false},
        HiddenCase{"UpperCase", {"/usr/bin/quorvel", "--HIDDEN"}, false},
        HiddenCase{"SingleDash", {"/usr/bin/quorvel", "-hidden"}, false},
        HiddenCase{"WithAValue", {"/usr/bin/quorvel", "--hidden=1"}, false},
        HiddenCase{"LeadingSpace", {"/usr/bin/quorvel", " --hidden"}, false},
        HiddenCase{"NonUtf8", {"/usr/bin/quorvel", "\xff"}, false},
        HiddenCase{"EmptyCommandLine", {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SetupStep, WithoutMainWindowHiddenDoesNothingAndStartUpContinues) {
  Shell shell({.argv = {"/usr/bin/quorvel", "--hidden"},
               .adjust_context = [](fw::Context& c) { c.windows.front().label = "other"; }});
  EXPECT_EQ(shell.app().window(kMainWindow), nullptr);
  ASSERT_TRUE(shell.setup().ok());
  EXPECT_TRUE(shell.backend().headless_tray().icon().has_value());
  EXPECT_THAT(shell.backend().headless_window("other")->operations(), IsEmpty());
}

TEST(SetupStep, AFailedHideIsIgnored) {
  Shell shell({.argv = {"/usr/bin/quorvel", "--hidden"}, .failures = {"hide"}});
  EXPECT_TRUE(shell.setup().ok());
  // The microphone handler comes first, the window is hidden last.
  EXPECT_THAT(shell.main()->operations(), ElementsAre("set_permission_handler", "hide"));
}

TEST(SetupStep, WithoutATrayHostHiddenMinimisesSoTheWindowIsNeverLost) {
  Shell shell({.argv = {"/usr/bin/quorvel", "--hidden"}, .tray_host = false});
  ASSERT_TRUE(shell.setup().ok());
  EXPECT_THAT(shell.main()->operations(), ElementsAre("set_permission_handler", "minimize"));
  EXPECT_TRUE(shell.main()->minimized);
}

TEST(CloseRequest, HidesAndPreventsTheClose) {
  Shell shell;
  ASSERT_TRUE(shell.setup().ok());
  shell.main()->request_close();
  EXPECT_THAT(shell.operations_after_setup(), ElementsAre("hide"));
  EXPECT_FALSE(shell.main()->visible);
  EXPECT_FALSE(shell.main()->destroyed());
  EXPECT_EQ(shell.backend().exit_code(), std::nullopt);

  // The page's own close raises the same request.
  ASSERT_TRUE(shell.main()->show().ok());
  ASSERT_TRUE(shell.main()->close().ok());
  EXPECT_FALSE(shell.main()->visible);
  EXPECT_FALSE(shell.main()->destroyed());
}

TEST(CloseRequest, IsPreventedEvenWhenHidingFails) {
  Shell shell({.failures = {"hide"}});
  ASSERT_TRUE(shell.setup().ok());
  shell.main()->request_close();
  EXPECT_THAT(shell.operations_after_setup(), ElementsAre("hide"));
  EXPECT_FALSE(shell.main()->destroyed());
}

TEST(CloseRequest, WithoutATrayHostMinimisesInstead) {
  Shell shell({.tray_host = false});
  ASSERT_TRUE(shell.setup().ok());
  shell.main()->request_close();
  EXPECT_THAT(shell.operations_after_setup(), ElementsAre("minimize"));
  EXPECT_TRUE(shell.main()->visible);
  EXPECT_FALSE(shell.main()->destroyed());

  shell.failures().fail("minimize");
  shell.main()->request_close();
  EXPECT_FALSE(shell.main()->destroyed());
}

TEST(CloseRequest, OtherWindowEventsAreLeftAlone) {
  Shell shell;
  ASSERT_TRUE(shell.setup().ok());
  for (auto kind : {fw::WindowEvent::Kind::Focused, fw::WindowEvent::Kind::Resized, fw::WindowEvent::Kind::Moved,
                    fw::WindowEvent::Kind::Destroyed}) {
    bool prevented = false;
    fw::WindowEvent event{kind};
    event.prevent_close = [&prevented] { prevented = true; };
    shell.app().dispatch_window_event(*shell.main(), event);
    EXPECT_FALSE(prevented);
  }
  EXPECT_THAT(shell.operations_after_setup(), IsEmpty());
}

// ---- how the process ends ----

class ProcessEnd : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

  static Startup headless_startup(std::vector<std::string> failures = {}) {
    Startup startup;
    startup.build_context = [] { return ctx::build_context({}); };
    startup.make_backend = [failures] {
      auto backend = std::make_unique<fw::headless::HeadlessBackend>();
      for (const auto& op : failures) backend->failures().fail(op);
      return std::unique_ptr<fw::Backend>(std::move(backend));
    };
    return startup;
  }

  static fw::ProcessInfo process(std::vector<std::string> argv = {"/usr/bin/quorvel"}) {
    fw::ProcessInfo info;
    info.argv = std::move(argv);
    return info;
  }
};

auto lines_written(std::size_t count) {
  return ::testing::ResultOf([](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); },
                             static_cast<std::ptrdiff_t>(count));
}

TEST_F(ProcessEnd, QuitFromTheTrayEndsWithZeroAfterBuildingTheContextOnABigStack) {
  auto run_and_quit = [](std::vector<std::string> argv) {
    Startup startup = headless_startup();
    startup.build_context = [] {
      pthread_attr_t attr;
      std::size_t stack = 0;
      if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
      }
      if (stack < kContextStackBytes) throw std::runtime_error("context thread stack too small");
      return ctx::build_context({});
    };
    auto make_backend = startup.make_backend;
    startup.make_backend = [make_backend] {
      auto backend = make_backend();
      auto* headless = static_cast<fw::headless::HeadlessBackend*>(backend.get());
      // Runs on the loop once the set-up step is done.
      headless->post([headless] {
        auto window = headless->headless_window("main");
        headless->headless_tray().fire_menu_event(window->app(), "quit");
      });
      return backend;
    };
    run(process(std::move(argv)), std::move(startup));
  };
  EXPECT_EXIT(run_and_quit({"/usr/bin/quorvel"}), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(run_and_quit({"/usr/bin/quorvel", "--hidden"}), ::testing::ExitedWithCode(0), "");
}

TEST_F(ProcessEnd, ARestartStartsTheNewProgramOnlyAfterTheLoopHasEnded) {
  // After an update the new program replaces this process; it must not start
  // before the old one shut down (its web storage would not be written out).
  auto run_and_restart = [](std::filesystem::path program, std::vector<std::string> args) {
    Startup startup = headless_startup();
    auto make_backend = startup.make_backend;
    startup.make_backend = [make_backend, program, args] {
      auto backend = make_backend();
      auto* headless = static_cast<fw::headless::HeadlessBackend*>(backend.get());
      headless->post([headless, program, args] {
        headless->headless_window("main")->app().restart({program, args});
      });
      return backend;
    };
    run(process(), std::move(startup));
  };
  // The new program says on the channel it was given that it started and
  // painted, and some seconds later that it is healthy; the old process then
  // ends with 0.
  EXPECT_EXIT(run_and_restart("/bin/sh", {"-c", "echo started anew >&2; printf 1P >&\"$QUORVEL_STARTED_FD\"; sleep 5.5; "
                                                "printf H >&\"$QUORVEL_STARTED_FD\"; sleep 1"}),
              ::testing::ExitedWithCode(0), ::testing::HasSubstr("started anew"));
  EXPECT_EXIT(run_and_restart("/nonexistent/quorvel", {}), ::testing::ExitedWithCode(kExitFatal),
              ::testing::AllOf(::testing::HasSubstr("updated program could not be started"), lines_written(1)));
}

// Started by an update, the program that was kept beside it is never removed
// by the new one: the old process puts it back when the start fails, even
// when the word came too late, and removes it itself once it has the word.
// Started any other way, the kept program is removed at once.
TEST_F(ProcessEnd, TheKeptProgramIsLeftToTheOldProcessWhenAnUpdateStartedThisOne) {
  // The same folder in the death tests' children, which run this body anew.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("qv-kept-" + std::to_string(std::hash<std::string>{}(std::filesystem::canonical("/proc/self/exe").string())));
  std::filesystem::create_directories(dir);
  const auto exe = dir / "quorvel", kept = dir / ".quorvel.previous";
  auto start = [&](bool by_update, std::vector<std::string> failures) {
    std::ofstream(exe) << "new";
    std::ofstream(kept) << "old";
    int channel[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, channel), 0);
    if (by_update) setenv("QUORVEL_STARTED_FD", std::to_string(channel[1]).c_str(), 1);
    fw::ProcessInfo info = process();
    info.exe_path = exe;
    Startup startup = headless_startup(std::move(failures));
    auto make_backend = startup.make_backend;
    // Ends the loop as soon as it runs, after the announcement posted by set-up.
    startup.make_backend = [make_backend] {
      auto backend = make_backend();
      auto* headless = static_cast<fw::headless::HeadlessBackend*>(backend.get());
      headless->post([headless] { headless->post([headless] { headless->headless_window("main")->app().exit(0); }); });
      return backend;
    };
    run(info, std::move(startup));
  };
  // A failure before set-up: the kept program stays for the old process.
  EXPECT_EXIT(start(true, {"create_window"}), ::testing::ExitedWithCode(kExitFatal), "");
  EXPECT_TRUE(std::filesystem::exists(kept));
  // Announced: still there, for the old process to remove.
  EXPECT_EXIT(start(true, {}), ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(std::filesystem::exists(kept));
  // Not started by an update, and no install put this program in place:
  // removed at start, whatever follows.
  EXPECT_EXIT(start(false, {"create_window"}), ::testing::ExitedWithCode(kExitFatal), "");
  EXPECT_FALSE(std::filesystem::exists(kept));
  std::filesystem::remove_all(dir);
}

// Started by an update, a program whose page's render process dies after the
// first paint is not healthy: it never says so, and ends with a failure at
// once, so the old process puts the previous program back.
TEST_F(ProcessEnd, APageThatDiesBeforeTheProgramIsHealthyEndsTheHandOverWithAFailure) {
  // Forked where it stands, so this process hears the child's words.
  GTEST_FLAG_SET(death_test_style, "fast");
  int channel[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, channel), 0);
  setenv("QUORVEL_STARTED_FD", std::to_string(channel[1]).c_str(), 1);
  auto start_and_lose_the_page = [] {
    Startup startup = headless_startup();
    auto make_backend = startup.make_backend;
    startup.make_backend = [make_backend] {
      auto backend = make_backend();
      auto* headless = static_cast<fw::headless::HeadlessBackend*>(backend.get());
      // After the set-up's announcement: painted, then the page is gone.
      headless->post([headless] {
        headless->post([headless] {
          auto window = headless->headless_window("main");
          fw::WindowEvent painted{fw::WindowEvent::Kind::PagePainted};
          window->app().dispatch_window_event(*window, painted);
          window->lose_page();
          // Without the check, the program says it is healthy and ends well.
          std::thread([headless] {
            while (has_started_channel()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            headless->post([headless] { headless->headless_window("main")->app().exit(0); });
          }).detach();
        });
      });
      return backend;
    };
    run(process(), std::move(startup));
  };
  EXPECT_EXIT(start_and_lose_the_page(), ::testing::ExitedWithCode(kExitFatal),
              ::testing::HasSubstr("render process ended before the updated program was healthy"));
  unsetenv("QUORVEL_STARTED_FD");
  close(channel[1]);
  std::string words;
  char word;
  while (read(channel[0], &word, 1) == 1) words += word;
  close(channel[0]);
  EXPECT_EQ(words, "1P");
}

// What an update asks before it lets a package replace the program: the
// version, printed before any backend or window exists.
TEST_F(ProcessEnd, TheVersionProbeAnswersBeforeAnythingStarts) {
  auto probe = [] {
    Startup startup = headless_startup();
    startup.version = "9.8.7";
    startup.make_backend = []() -> std::unique_ptr<fw::Backend> {
      std::fputs("a backend was made\n", stderr);
      std::_Exit(3);
    };
    run(process({"/usr/bin/quorvel", "--version"}), std::move(startup));
  };
  EXPECT_EXIT(probe(), ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr("backend")));
}

TEST_F(ProcessEnd, AContextFailureWritesExactlyOneLineAndExits101) {
  auto fail_with = [](std::string what) {
    Startup startup = headless_startup();
    startup.build_context = [what]() -> fw::Context { throw std::runtime_error(what); };
    run(process(), std::move(startup));
  };
  EXPECT_EXIT(fail_with("broken table"), ::testing::ExitedWithCode(kExitFatal),
              ::testing::AllOf(::testing::HasSubstr("application context failed during creation"),
                               ::testing::HasSubstr("broken table"), lines_written(1)));
  // A cause that spans lines still makes one line.
  EXPECT_EXIT(fail_with("first\nsecond\r\nthird\n"), ::testing::ExitedWithCode(kExitFatal),
              ::testing::AllOf(::testing::HasSubstr("application context failed during creation"), lines_written(1)));
}

TEST_F(ProcessEnd, AThreadThatCannotStartExits101) {
  auto run_with_huge_stack = [] {
    Startup startup = headless_startup();
    startup.context_stack_bytes = std::numeric_limits<std::size_t>::max() / 2;
    run(process(), std::move(startup));
  };
  EXPECT_EXIT(run_with_huge_stack(), ::testing::ExitedWithCode(kExitFatal),
              ::testing::AllOf(::testing::HasSubstr("unable to create thread with 8MiB stack"), lines_written(1)));
}

TEST_F(ProcessEnd, AFrameworkThatCannotBuildTheApplicationExits101) {
  EXPECT_EXIT(run(process(), headless_startup({"prepare"})), ::testing::ExitedWithCode(kExitFatal),
              ::testing::HasSubstr("injected failure: prepare"));
  EXPECT_EXIT(run(process(), headless_startup({"create_window"})), ::testing::ExitedWithCode(kExitFatal),
              ::testing::HasSubstr("injected failure: create_window"));
}

TEST_F(ProcessEnd, AFailedSetUpStepIsFatal) {
  EXPECT_EXIT(run(process(), headless_startup({"tray.build"})), ::testing::ExitedWithCode(kExitFatal),
              ::testing::StartsWith("Failed to setup app: error encountered during setup hook: "));
  EXPECT_EXIT(run(process(), headless_startup({"item:quit"})), ::testing::ExitedWithCode(kExitFatal),
              ::testing::StartsWith("Failed to setup app: error encountered during setup hook: "));

  Startup no_icon = headless_startup();
  no_icon.build_context = [] {
    auto context = ctx::build_context({});
    context.default_window_icon.reset();
    return context;
  };
  EXPECT_EXIT(run(process(), std::move(no_icon)), ::testing::ExitedWithCode(kExitFatal),
              ::testing::StartsWith("Failed to setup app: error encountered during setup hook: "));
}

}  // namespace
}  // namespace qv::shell
