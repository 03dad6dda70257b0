/*
 * Wraps the Linux and POSIX calls for reading the command line, running a job on a thread with a
 * chosen stack size, and ending the process. Failures to start a thread and exceptions from its
 * job both come back as a ThreadResult, while die and exit_process do not return.
 */
#include "process.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <system_error>

namespace qv::fw {

ProcessInfo capture_process(int argc, char** argv) {
  ProcessInfo info;
  for (int i = 0; i < argc; ++i) info.argv.emplace_back(argv[i] ? argv[i] : "");
  std::error_code ec;
  info.exe_path = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without a readable /proc link the path is argv[0] as typed, which may be relative or a bare
  // name.
  if (ec && !info.argv.empty()) info.exe_path = info.argv[0];
  return info;
}

namespace {
struct ThreadJob {
  const std::function<void()>* job;
  std::string name;
  ThreadResult result{ThreadOutcome::Finished, {}};
};

void* thread_main(void* raw) {
  auto* state = static_cast<ThreadJob*>(raw);
  // Linux limits thread names to 15 bytes.
  pthread_setname_np(pthread_self(), state->name.substr(0, 15).c_str());
  // An exception leaving a thread's start function would terminate the whole process, so it is
  // turned into a result here.
  try {
    (*state->job)();
  } catch (const std::exception& e) {
    state->result = {ThreadOutcome::Failed, e.what()};
  } catch (...) {
    state->result = {ThreadOutcome::Failed, "unknown failure"};
  }
  return nullptr;
}
}  // namespace

ThreadResult run_on_thread_with_stack(std::string_view name, std::size_t stack_bytes,
                                      const std::function<void()>& job) {
  // Lives on this stack frame and is used by the new thread, so the join below must come before
  // any return once the thread has started.
  ThreadJob state{&job, std::string(name)};
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return {ThreadOutcome::NotStarted, "attributes"};
  pthread_t thread;
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  if (rc == 0) rc = pthread_create(&thread, &attr, thread_main, &state);
  pthread_attr_destroy(&attr);
  // The pthread calls return their error code instead of setting errno, so rc itself is
  // translated.
  if (rc != 0) return {ThreadOutcome::NotStarted, std::system_category().message(rc)};
  pthread_join(thread, nullptr);
  return state.result;
}

void exit_process(int code) {
  // Must come first: _exit does not flush stdio buffers.
  std::fflush(nullptr);
  _exit(code);
}

// Each break character becomes its own space: "a\r\nb\n" gives "a", two spaces, "b", with the last
// space trimmed.
std::string one_line(std::string_view text) {
  std::string line(text);
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

void die(std::string_view message, int code) {
  const std::string line = one_line(message);
  std::fprintf(stderr, "%s\n", line.c_str());
  exit_process(code);
}

}  // namespace qv::fw
