// The old process's side of the hand-over after an update: it starts the new
// program, listens to its words (handover_protocol.hpp) until it is healthy,
// and puts the previous program back when it is not.
#pragma once

#include <chrono>
#include <filesystem>

#include "framework/core/app.hpp"
#include "src/handover_protocol.hpp"

namespace qv::shell {

// How long a program started by an update has to say it is healthy: the
// engine's start on a busy machine, the first paint and kHealthyDelay.
inline constexpr std::chrono::seconds kHealthyLimit{90};

struct HandOverTimes {
  std::chrono::milliseconds healthy_limit = kHealthyLimit;
  // What the new program must stay up after its first paint.
  std::chrono::milliseconds healthy_delay = kHealthyDelay;
};

// Starts the updated program and ends with exit code 0 once it says it is
// healthy. When it cannot start, dies, stays silent or says anything but the
// hand-over's words in their order and time before, the previous program is
// put back, the release is remembered as failed, and the previous program
// takes this process's place with the same arguments. With
// `second_start_may_hand_over`, one that ends at once with exit code 0 and
// says nothing gave its arguments to a running instance: nothing is put back.
[[noreturn]] void start_instead(const fw::App::RestartRequest& restart, HandOverTimes times = {},
                                bool second_start_may_hand_over = false);

// Started without a watcher while the program an update kept is still beside
// this one: the hand-over never ended (its old process was killed), so this
// may be a release that dies before it is healthy, and this start should
// watch itself as the old process would have. A kept program of no use is
// removed here.
bool hand_over_left_unfinished(const std::filesystem::path& executable);

}  // namespace qv::shell
