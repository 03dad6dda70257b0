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
// program again could not go otherwise.
struct StartFailure {
  std::string cause;
  bool lasting = true;
};

// Starts the new program with the write end of a started channel and waits for
// its word. Nothing when it said it started; otherwise why it did not, and it
// is gone by then.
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
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd readable{channel[0], POLLIN, 0};
    const int ready = poll(&readable, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
    if (ready < 0 && errno == EINTR) continue;
    char word = 0;
    // Out of time: a word that came just now still counts.
    const ssize_t n = recv(channel[0], &word, 1, ready <= 0 ? MSG_DONTWAIT : 0);
    if (n < 0 && errno == EINTR) continue;
    if (n == 1) break;
    if (n == 0) {
      failure = "it ended before it had started";  // every copy of the write end is closed
    } else {
      failure = "it did not say it had started within " + std::to_string(limit.count() / 1000) + " s";
      silent = true;
    }
    break;
  }
  close(channel[0]);
  if (!failure) return std::nullopt;
  // One that closed the channel is ending; a silent one is asked to end, so a
  // profile it is writing stays whole, and only then made to.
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
    failure = "it ended with signal " + std::to_string(WTERMSIG(*status));
  } else if (!stopped && WIFEXITED(*status)) {
    failure = "it ended with exit code " + std::to_string(WEXITSTATUS(*status)) + " before it had started";
  }
  return StartFailure{*failure};
}

}  // namespace

// After an update the new program takes this process's place; the old one has
// shut down cleanly by now, so nothing of it is lost. It is given time to say
// it started: one that dies or stays silent is the old program's cue to put
// itself back and start again, so an update never leaves nothing that runs.
[[noreturn]] void start_instead(const fw::App::RestartRequest& restart, std::chrono::milliseconds answer_limit) {
  auto failure = start_and_wait(restart, answer_limit);
  // It runs: only now is the program kept for putting back no longer needed.
  if (!failure) {
    discard_previous_executable(restart.executable);
    fw::exit_process(0);
  }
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
    // Whoever replaced this program waits for this word before it ends. The
    // program it kept stays: that process removes it once it has the word, and
    // until then may still put it back.
    if (status) app.post([] { announce_started(); });
    return status;
  });
  builder.on_window_event(handle_window_event);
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
  // Started, and not by an update that waits for word: a program an update
  // kept beside this one is no longer needed.
  if (!take_started_channel() && !process.exe_path.empty()) discard_previous_executable(process.exe_path);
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
