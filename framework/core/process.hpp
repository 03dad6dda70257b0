// The standard runtime the shell relies on: the command line, a thread with a chosen
// stack size, and ending the process with a code.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace qv::fw {

struct ProcessInfo {
  std::vector<std::string> argv;  // raw bytes as the system gave them; argv[0] is the program
  std::filesystem::path exe_path;
};

ProcessInfo capture_process(int argc, char** argv);

enum class ThreadOutcome { Finished, Failed, NotStarted };

struct ThreadResult {
  ThreadOutcome outcome;
  std::string failure;  // what the job threw, when it failed
};

// Runs `job` on a new named thread with `stack_bytes` of stack and joins it.
// An exception escaping the job is reported as Failed with its text.
ThreadResult run_on_thread_with_stack(std::string_view name, std::size_t stack_bytes,
                                      const std::function<void()>& job);

// Flushes stdio and ends the process at once. Detached workers may still be inside
// network calls, so static destructors must not run under them.
[[noreturn]] void exit_process(int code);

// The text with its line breaks as spaces and no trailing space: a report on
// standard error is one line, whatever causes it carries.
std::string one_line(std::string_view text);

// Writes the message as one line to standard error and ends the process with `code`.
[[noreturn]] void die(std::string_view message, int code);

}  // namespace qv::fw
