// Start-up of the desktop shell: the application is assembled from five facilities,
// the command dispatcher, the set-up step and the window-event handler, the context
// is built on its own thread, and the event loop runs until the application exits.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <functional>
#include <memory>

#include "framework/core/app.hpp"

namespace qv::shell {

inline constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;
inline constexpr int kExitFatal = 101;

struct Startup {
  // Created after the context exists, on the thread that will run the loop.
  std::function<std::unique_ptr<fw::Backend>()> make_backend;
  // Runs on the context thread.
  std::function<fw::Context()> build_context;
  std::size_t context_stack_bytes = kContextStackBytes;
  // What `--version` prints.
  std::string version;
};

// The builder with the five facilities, the dispatcher, the set-up step and the
// window-event handler, in that order.
fw::Builder make_builder();

// How long a program started by an update has to say it is healthy: the
// engine's start on a busy machine, the first paint and kHealthyDelay.
inline constexpr std::chrono::seconds kHealthyLimit{90};

// Starts the updated program and ends with exit code 0 once it says it is
// healthy. When it cannot start, dies or stays silent before, the previous
// program is put back, the release is remembered as failed, and the previous
// program takes this process's place with the same arguments. With
// `second_start_may_hand_over`, one that ends at once with exit code 0 and
// says nothing gave its arguments to a running instance: nothing is put back.
[[noreturn]] void start_instead(const fw::App::RestartRequest& restart,
                                std::chrono::milliseconds healthy_limit = kHealthyLimit,
                                bool second_start_may_hand_over = false);

// Started without a watcher while the program an update kept is still beside
// this one: the hand-over never ended (its old process was killed), so this
// may be a release that dies before it is healthy, and this start should
// watch itself as the old process would have. A kept program of no use is
// removed here.
bool hand_over_left_unfinished(const std::filesystem::path& executable);

// Runs the application; ends the process with its exit code.
[[noreturn]] void run(const fw::ProcessInfo& process, Startup startup);

}  // namespace qv::shell
