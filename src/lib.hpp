// Start-up of the desktop shell: the application is assembled from five facilities,
// the command dispatcher, the set-up step and the window-event handler, the context
// is built on its own thread, and the event loop runs until the application exits.
#pragma once

#include <cstddef>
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

// Runs the application; ends the process with its exit code.
[[noreturn]] void run(const fw::ProcessInfo& process, Startup startup);

}  // namespace qv::shell
