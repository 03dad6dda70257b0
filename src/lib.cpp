#include "lib.hpp"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <mutex>
#include <thread>

#include "framework/core/facilities.hpp"
#include "src/commands.hpp"
#include "src/setup.hpp"
#include "src/updater_install.hpp"

namespace qv::shell {

namespace {
// A fatal failure is reported as a single line; a cause may carry line breaks.
std::string one_line(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}
}  // namespace

namespace {

std::vector<char*> raw_arguments(std::vector<std::string>& argv) {
  std::vector<char*> raw;
  for (auto& arg : argv) raw.push_back(arg.data());
  raw.push_back(nullptr);
  return raw;
}

// Waits up to `limit` for the program to end; its wait status once it has.
std::optional<int> ended_within(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) return 0;  // nothing left to wait for
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Why the new program did not take over; `lasting` when starting the same
// program again could not go otherwise. `handed_over`: it ended at once with
// exit code 0 and said nothing, as a second start does that hands its
// arguments to a running one.
struct StartFailure {
  std::string cause;
  bool lasting = true;
  bool handed_over = false;
};

// How far the new program got, for the report.
std::string reached(char last_word) {
  if (last_word == kPaintedWord) return " after its first screen painted";
  if (last_word == kStartedWord) return " after its window showed";
  return " before it had started";
}

// Starts the new program with the write end of a started channel and watches
// it until it says it is healthy. Nothing when it did; otherwise why it did
// not, and it is gone by then.
std::optional<StartFailure> start_and_wait(const fw::App::RestartRequest& restart,
                                           std::chrono::milliseconds limit) {
  // A socket, not a pipe: a word to an old process that is gone must not end
  // the new program with SIGPIPE.
  int channel[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0)
    return StartFailure{"no channel for the hand-over", false};
  constexpr int kChannelFd = 3;
  std::vector<std::string> argv = {restart.executable.string()};
  argv.insert(argv.end(), restart.arguments.begin(), restart.arguments.end());
  auto raw = raw_arguments(argv);
  std::vector<std::string> environment = {std::string(kStartedChannelVariable) + "=" + std::to_string(kChannelFd)};
  for (char** e = environ; *e; ++e)
    if (!std::string_view(*e).starts_with(std::string(kStartedChannelVariable) + "=")) environment.emplace_back(*e);
  auto raw_environment = raw_arguments(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, channel[1], kChannelFd);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), raw_environment.data());
  posix_spawn_file_actions_destroy(&actions);
  close(channel[1]);
  if (spawned != 0) {
    close(channel[0]);
    return StartFailure{std::strerror(spawned), start_error_is_lasting(spawned)};
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::optional<std::string> failure;
  bool silent = false;
  char last_word = 0;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd readable{channel[0], POLLIN, 0};
    const int ready = poll(&readable, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
    if (ready < 0 && errno == EINTR) continue;
    char word = 0;
    // Out of time: a word that came just now still counts.
    const ssize_t n = recv(channel[0], &word, 1, ready <= 0 ? MSG_DONTWAIT : 0);
    if (n < 0 && errno == EINTR) continue;
    if (n == 1 && word == kHealthyWord) break;
    if (n == 1) {
      if (word == kStartedWord || word == kPaintedWord) last_word = word;
      continue;
    }
    if (n == 0) {
      failure = "it ended" + reached(last_word);  // every copy of the write end is closed
    } else {
      const std::string within = " within " + std::to_string(limit.count() / 1000) + " s";
      failure = last_word ? "it did not say it was healthy" + within + reached(last_word)
                          : "it did not say it had started" + within;
      silent = true;
    }
    break;
  }
  if (!failure) {
    close(channel[0]);
    return std::nullopt;
  }
  // One that closed the channel is ending; a silent one is asked to end, so a
  // profile it is writing stays whole, and only then made to. The channel stays
  // open meanwhile: the new program must not take itself for healthy and alone
  // while this process is about to put the old one back.
  constexpr std::chrono::seconds kGrace{2};
  std::optional<int> status;
  if (!silent) status = ended_within(pid, kGrace);
  bool stopped = false;
  if (!status) {
    stopped = true;
    kill(pid, SIGTERM);
    status = ended_within(pid, kGrace);
  }
  if (!status) {
    kill(pid, SIGKILL);
    int killed = 0;
    while (waitpid(pid, &killed, 0) < 0 && errno == EINTR) {
    }
  } else if (!stopped && WIFSIGNALED(*status)) {
    failure = "it ended with signal " + std::to_string(WTERMSIG(*status)) + (last_word ? reached(last_word) : "");
  } else if (!stopped && WIFEXITED(*status)) {
    failure = "it ended with exit code " + std::to_string(WEXITSTATUS(*status)) + reached(last_word);
  }
  close(channel[0]);
  const bool handed_over = !stopped && !last_word && status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
  return StartFailure{*failure, true, handed_over};
}

}  // namespace

bool hand_over_left_unfinished(const std::filesystem::path& executable) {
  std::error_code ec;
  const auto previous = previous_executable(executable);
  if (!std::filesystem::exists(previous, ec)) return false;
  // Unfinished: the program is the release the last install put in place, and
  // the kept one is another. Otherwise the install was cut short before the
  // replacement, or the program was put there some other way: the kept one is
  // of no use.
  const auto installed = read_updater_record(executable).installed;
  if (installed && runs_installed_package(executable, *installed) && !runs_installed_package(previous, *installed))
    return true;
  discard_previous_executable(executable);
  return false;
}

// After an update the new program takes this process's place; the old one has
// shut down cleanly by now, so nothing of it is lost. It is watched until it
// says it is healthy: one that dies or stays silent before is the old
// program's cue to put itself back and start again, so an update never leaves
// nothing that runs.
[[noreturn]] void start_instead(const fw::App::RestartRequest& restart, std::chrono::milliseconds healthy_limit,
                                bool second_start_may_hand_over) {
  auto failure = start_and_wait(restart, healthy_limit);
  // It runs: only now is the program kept for putting back no longer needed.
  if (!failure) {
    discard_previous_executable(restart.executable);
    fw::exit_process(0);
  }
  // A second start gave its arguments to the program that runs: that one is
  // still being watched, or watches itself, and needs the kept program.
  if (second_start_may_hand_over && failure->handed_over) fw::exit_process(0);
  // The record names the release only while the program on disk is its package.
  auto failed = read_updater_record(restart.executable).installed;
  if (failed && !runs_installed_package(restart.executable, *failed)) failed.reset();
  auto restored = restore_previous_executable(restart.executable);
  if (!restored)
    fw::die(one_line("error: the updated program could not be started: " + failure->cause + "; " +
                     restored.error().message),
            kExitFatal);
  const std::string report =
      one_line("error: the updated program could not be started: " + failure->cause + "; the previous program was put back");
  std::fputs((report + "\n").c_str(), stderr);
  // Remembered, so the program put back does not install the same release
  // again; one that may start another time stays installed as before.
  if (failed && failure->lasting) (void)record_failed_release(restart.executable, *failed, true);
  std::vector<std::string> argv = {restart.executable.string()};
  argv.insert(argv.end(), restart.arguments.begin(), restart.arguments.end());
  auto raw = raw_arguments(argv);
  execv(raw[0], raw.data());
  fw::die(one_line("error: the previous program could not be started again: " + std::string(std::strerror(errno))),
          kExitFatal);
}

namespace {

// The page has painted (or, in a window started hidden, loaded): once it has
// stayed up a few seconds more the program is healthy, and whoever watches
// the hand-over may let go.
void count_towards_health(fw::App& app, const fw::WindowEvent& event) {
  // Its page died before the program was healthy: it ends with a failure, so
  // whoever watches puts the previous program back at once.
  if (event.kind == fw::WindowEvent::Kind::PageGone) {
    if (!forgo_health()) return;
    std::fputs("error: the page's render process ended before the updated program was healthy\n", stderr);
    app.exit(kExitFatal);
    return;
  }
  static std::once_flag once;
  const bool hidden_start = has_hidden_flag(app.process().argv);
  const bool first_screen = event.kind == fw::WindowEvent::Kind::PagePainted ||
                            (hidden_start && event.kind == fw::WindowEvent::Kind::PageLoaded);
  if (!first_screen || !has_started_channel()) return;
  std::call_once(once, [&app] {
    announce_painted();
    std::thread([executable = app.process().exe_path] {
      std::this_thread::sleep_for(kHealthyDelay);
      // Nobody watches any more (its old process was killed): healthy, so the
      // kept program goes here.
      if (announce_healthy() == HealthyHeard::WatcherGone && !executable.empty())
        discard_previous_executable(executable);
    }).detach();
  });
}

}  // namespace

fw::Builder make_builder() {
  auto builder = fw::Builder::default_builder();
  builder.facility(std::make_unique<fw::DeepLinkFacility>());
  builder.facility(std::make_unique<fw::NotificationFacility>());
  builder.facility(std::make_unique<fw::GlobalShortcutFacility>());
  builder.facility(std::make_unique<fw::AutostartFacility>(std::vector<std::string>{kHiddenFlag}));
  builder.facility(std::make_unique<fw::UpdaterFacility>());
  builder.invoke_handler(dispatch_invoke);
  builder.setup([](fw::App& app) {
    auto status = setup_app(app);
    // Whoever replaced this program watches its words until it is healthy.
    // The program it kept stays: that process removes it then, and until
    // then may still put it back.
    if (status) app.post([] { announce_started(); });
    // Copies of a package an earlier install left when it was cut short; the
    // running instance is the only one that installs. Here, before any command
    // of the page runs, so an install of this process is never mistaken for one.
    if (status && !app.process().exe_path.empty()) (void)remove_stale_staged_copies(app.process().exe_path);
    return status;
  });
  builder.on_window_event(handle_window_event);
  builder.on_window_event([](fw::Window& window, fw::WindowEvent& event) { count_towards_health(window.app(), event); });
  return builder;
}

void run(const fw::ProcessInfo& process, Startup startup) {
  // Asked by an update before it lets this program take its place: the answer
  // comes before anything else is started.
  if (is_version_probe(process.argv)) {
    std::fputs((startup.version + "\n").c_str(), stdout);
    std::fflush(stdout);
    fw::exit_process(0);
  }
  // Started, and not by an update that watches: a hand-over left unfinished
  // is watched from here, the same way.
  if (!take_started_channel() && !process.exe_path.empty() && hand_over_left_unfinished(process.exe_path))
    start_instead({process.exe_path, process.argv.empty() ? std::vector<std::string>{}
                                                          : std::vector<std::string>(process.argv.begin() + 1, process.argv.end())},
                  kHealthyLimit, true);
  auto builder = make_builder();

  std::optional<fw::Context> context;
  auto outcome = fw::run_on_thread_with_stack("context-build", startup.context_stack_bytes,
                                              [&] { context = startup.build_context(); });
  if (outcome.outcome == fw::ThreadOutcome::NotStarted) fw::die("unable to create thread with 8MiB stack", kExitFatal);
  if (outcome.outcome == fw::ThreadOutcome::Failed || !context)
    fw::die(one_line("error: the generated application context failed during creation: " + outcome.failure),
            kExitFatal);

  auto app = builder.build(startup.make_backend(), std::move(*context), process);
  if (!app) fw::die(one_line("error while running the application: " + app.error().message), kExitFatal);
  int code = app.value()->run();
  app.value()->backend().shutdown();
  if (auto restart = app.value()->restart_request()) start_instead(*restart);
  fw::exit_process(code);
}

}  // namespace qv::shell
