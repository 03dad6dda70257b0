#include "handover_watch.hpp"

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
#include <string_view>
#include <thread>
#include <vector>

#include "framework/core/process.hpp"
#include "src/lib.hpp"
#include "src/updater_record.hpp"
#include "src/updater_replace.hpp"
#include "src/updater_version_probe.hpp"

extern char** environ;

namespace qv::shell {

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

// Starts the new program with the write end of a started channel and listens
// until it says it is healthy. Nothing when it did; otherwise why it did not,
// and it is gone by then.
std::optional<StartFailure> start_and_wait(const fw::App::RestartRequest& restart, const HandOverTimes& times) {
  // A socket, not a pipe: a word to an old process that is gone must not end
  // the new program with SIGPIPE.
  int channel[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0)
    return StartFailure{"no channel for the hand-over", false};
  constexpr int kChannelFd = 3;
  std::vector<std::string> argv = {restart.executable.string()};
  argv.insert(argv.end(), restart.arguments.begin(), restart.arguments.end());
  auto raw = raw_arguments(argv);
  const std::string variable = std::string(kStartedChannelVariable) + "=";
  std::vector<std::string> environment = {variable + std::to_string(kChannelFd)};
  for (char** e = environ; *e; ++e)
    if (!std::string_view(*e).starts_with(variable)) environment.emplace_back(*e);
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
  const auto deadline = std::chrono::steady_clock::now() + times.healthy_limit;
  HandOverProgress progress(times.healthy_delay);
  std::optional<std::string> failure;
  // Still running, as far as this process knows: asked to end first.
  bool running = false;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd readable{channel[0], POLLIN, 0};
    const int ready = poll(&readable, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
    if (ready < 0 && errno == EINTR) continue;
    char word = 0;
    // Out of time: a word that came just now still counts.
    const ssize_t n = recv(channel[0], &word, 1, ready <= 0 ? MSG_DONTWAIT : 0);
    if (n < 0 && errno == EINTR) continue;
    if (n == 1) {
      const auto step = progress.take(word, std::chrono::steady_clock::now());
      if (step == HandOverProgress::Step::Healthy) break;
      if (step == HandOverProgress::Step::Further) continue;
      failure = progress.refusal();
      running = true;
    } else if (n == 0) {
      failure = "it ended" + progress.reached();  // every copy of the write end is closed
    } else {
      const std::string within = " within " + std::to_string(times.healthy_limit.count() / 1000) + " s";
      failure = progress.last() ? "it did not say it was healthy" + within + progress.reached()
                                : "it did not say it had started" + within;
      running = true;
    }
    break;
  }
  if (!failure) {
    close(channel[0]);
    return std::nullopt;
  }
  // One that closed the channel is ending; one still running is asked to end,
  // so a profile it is writing stays whole, and only then made to. The channel
  // stays open meanwhile: the new program must not take itself for healthy and
  // alone while this process is about to put the old one back.
  constexpr std::chrono::seconds kGrace{2};
  std::optional<int> status;
  if (!running) status = ended_within(pid, kGrace);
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
    failure = "it ended with signal " + std::to_string(WTERMSIG(*status)) + (progress.last() ? progress.reached() : "");
  } else if (!stopped && WIFEXITED(*status)) {
    failure = "it ended with exit code " + std::to_string(WEXITSTATUS(*status)) + progress.reached();
  }
  close(channel[0]);
  const bool handed_over =
      !stopped && !progress.last() && status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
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
// says it is healthy: one that dies, stays silent or says anything else before
// is the old program's cue to put itself back and start again, so an update
// never leaves nothing that runs.
[[noreturn]] void start_instead(const fw::App::RestartRequest& restart, HandOverTimes times,
                                bool second_start_may_hand_over) {
  auto failure = start_and_wait(restart, times);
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
    fw::die("error: the updated program could not be started: " + failure->cause + "; " + restored.error().message,
            kExitFatal);
  const std::string report = fw::one_line("error: the updated program could not be started: " + failure->cause +
                                      "; the previous program was put back");
  std::fputs((report + "\n").c_str(), stderr);
  // Remembered, so the program put back does not install the same release
  // again; one that may start another time stays installed as before.
  if (failed && failure->lasting) (void)record_failed_release(restart.executable, *failed, true);
  std::vector<std::string> argv = {restart.executable.string()};
  argv.insert(argv.end(), restart.arguments.begin(), restart.arguments.end());
  auto raw = raw_arguments(argv);
  execv(raw[0], raw.data());
  fw::die("error: the previous program could not be started again: " + std::string(std::strerror(errno)), kExitFatal);
}

}  // namespace qv::shell
