/*
 * Starts a program with the probe argument, collects its output through a pipe, and judges it by
 * how it ends and what it printed. The order is fixed: spawn, read until the output closes, wait
 * for the exit, then compare. One deadline covers both reading and waiting, and passing it gets
 * the process killed. The outcome keeps faults of the package apart from passing trouble of the
 * system.
 */
#include "updater_version_probe.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

extern char** environ;

namespace qv::shell {

bool is_version_probe(const std::vector<std::string>& argv) { return argv.size() == 2 && argv[1] == kVersionProbe; }

bool start_error_is_lasting(int error) { return error == ENOEXEC; }

ProbeOutcome probe_program(const std::filesystem::path& program, std::string_view version,
                           std::chrono::milliseconds limit) {
  auto passing_failure = [](std::string why) { return ProbeOutcome{fw::Error{std::move(why)}, false}; };
  auto lasting_failure = [](std::string why) { return ProbeOutcome{fw::Error{std::move(why)}, true}; };
  int out[2];
  // Close-on-exec keeps both pipe ends out of the new program; the copy made by dup2 as its
  // descriptor 1 does stay open.
  if (pipe2(out, O_CLOEXEC) != 0) return passing_failure("no pipe for the probe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own group, so whatever it started is stopped with it.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group numbered like the child's pid, which is what makes kill(-pid) below
  // reach the whole group.
  posix_spawnattr_setpgroup(&attributes, 0);
  std::string path = program.string(), probe = kVersionProbe;
  char* argv[] = {path.data(), probe.data(), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent must drop its write end, or the read below would never see the end of the output.
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return ProbeOutcome{fw::Error{std::string("the new program cannot be started: ") + std::strerror(spawned)},
                        start_error_is_lasting(spawned)};
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto left_ms = [&] {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Clamped at 0, since poll takes a negative timeout as waiting for ever.
    return static_cast<int>(std::max<std::int64_t>(0, left.count()));
  };
  std::string printed;
  bool open = true, timed_out = false;
  while (open) {
    pollfd readable{out[0], POLLIN, 0};
    const int ready = poll(&readable, 1, left_ms());
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      timed_out = true;
      break;
    }
    char buffer[256];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Reading goes on past the cap so the program does not block on a full pipe; the surplus is
    // dropped.
    if (n <= 0) open = false;
    // A version is a short line; more is no answer to the probe.
    else if (printed.size() < 1024) printed.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  // Closed output does not mean the program has ended, and waitpid has no timeout, so the exit is
  // polled every 20 ms until the deadline.
  while (!timed_out) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return passing_failure("the probe of the new program was lost");
    if (left_ms() == 0) timed_out = true;
    else std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (timed_out) {
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    // The killed child is still reaped, so it does not stay behind as a zombie.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A package that hangs here would be downloaded and waited for on every start.
    return lasting_failure("the new program did not answer the version probe within " +
                           std::to_string(limit.count()) + " ms");
  }
  if (WIFSIGNALED(status))
    return lasting_failure("the new program crashed when probed (signal " + std::to_string(WTERMSIG(status)) + ")");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return lasting_failure("the new program failed when probed (exit code " + std::to_string(WEXITSTATUS(status)) +
                           ")");
  while (!printed.empty() && (printed.back() == '\n' || printed.back() == '\r')) printed.pop_back();
  // Only line ends at the back were dropped: "1.2.0\r\n" matches 1.2.0, while "v1.2.0" or a
  // leading space does not.
  if (printed != version)
    return lasting_failure("the new program reports version \"" + printed.substr(0, 64) + "\", not " +
                           std::string(version));
  return {};
}

}  // namespace qv::shell
