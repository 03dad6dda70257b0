// A small program that stands in for the shell in update tests. Copies of it
// carry their version and behaviour in a last line appended to the file,
// "stand-in <version> <behaviour>", so a test makes packages of any release:
//   --version   prints the version (how the updater probes a package)
//   ready       says on the updater's channel that it started and painted,
//               1.5 s later that it is healthy, logs and ends
//   crash-after-started, crash-after-painted
//               logs, says it started (and painted), and one second later
//               dies of SIGSEGV, before it would be healthy
//   healthy-at-once, painted-before-started, healthy-too-soon
//               logs, says "H" at once, "P1" and 1.5 s later "H", or "1PH"
//               at once, and one second later dies of SIGSEGV: a release
//               that would end the hand-over, if it could, and then never run
//   crash       logs and dies of SIGSEGV before it says it started
//   silent      logs and waits without ever saying it started; asked to end
//               (SIGTERM), it logs "<version> silent asked to end" and ends
//   deaf        never answers the version probe
// "Logs" appends "<version> <behaviour> <arguments>" to $QV_STAND_IN_LOG.
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>

#include "src/handover_protocol.hpp"
#include "src/updater_version_probe.hpp"

namespace {

struct Trailer {
  std::string version = "0.0.0", behaviour = "ready";
};

Trailer read_trailer() {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Trailer t;
  if (bytes.empty() || bytes.back() != '\n') return t;
  const auto start = bytes.rfind('\n', bytes.size() - 2);
  if (start == std::string::npos) return t;
  const std::string line = bytes.substr(start + 1, bytes.size() - start - 2);
  if (!line.starts_with("stand-in ")) return t;
  const auto space = line.find(' ', 9);
  t.version = line.substr(9, space == std::string::npos ? std::string::npos : space - 9);
  if (space != std::string::npos) t.behaviour = line.substr(space + 1);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const Trailer t = read_trailer();
  std::vector<std::string> args(argv, argv + argc);
  if (qv::shell::is_version_probe(args)) {
    if (t.behaviour == "deaf") std::this_thread::sleep_for(std::chrono::minutes(10));
    std::printf("%s\n", t.version.c_str());
    return 0;
  }
  // Its words go on the channel as they are, in whatever order it says them.
  const char* channel = std::getenv(qv::shell::kStartedChannelVariable);
  const int fd = channel ? std::atoi(channel) : -1;
  auto say = [fd](const std::string& words) {
    if (fd > 2) (void)send(fd, words.data(), words.size(), MSG_NOSIGNAL);
  };
  auto pause = [fd](int ms) {
    if (fd > 2) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  };
  auto log = [&](const std::string& line) {
    if (const char* path = std::getenv("QV_STAND_IN_LOG")) std::ofstream(path, std::ios::app) << line << '\n';
  };
  std::string started = t.version + ' ' + t.behaviour;
  for (int i = 1; i < argc; ++i) started += std::string(" ") + argv[i];
  sigset_t terminate;
  sigemptyset(&terminate);
  sigaddset(&terminate, SIGTERM);
  if (t.behaviour == "silent") sigprocmask(SIG_BLOCK, &terminate, nullptr);
  log(started);
  auto crash = [] {
    const rlimit no_core{0, 0};  // no core file left behind by the test
    setrlimit(RLIMIT_CORE, &no_core);
    std::raise(SIGSEGV);
  };
  if (t.behaviour == "crash") crash();
  if (t.behaviour == "crash-after-started" || t.behaviour == "crash-after-painted") {
    say(t.behaviour == "crash-after-painted" ? "1P" : "1");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    crash();
  }
  if (t.behaviour == "healthy-at-once" || t.behaviour == "painted-before-started" || t.behaviour == "healthy-too-soon") {
    if (t.behaviour == "healthy-at-once") say("H");
    if (t.behaviour == "healthy-too-soon") say("1PH");
    if (t.behaviour == "painted-before-started") {
      say("P1");
      pause(1500);
      say("H");
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    crash();
  }
  if (t.behaviour == "silent") {
    const timespec ten_minutes{600, 0};
    if (sigtimedwait(&terminate, nullptr, &ten_minutes) == SIGTERM) log(t.version + " silent asked to end");
    return 0;
  }
  say("1P");
  pause(1500);
  say("H");
  return 0;
}
