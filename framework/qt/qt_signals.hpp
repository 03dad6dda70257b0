// Ends the event loop cleanly on SIGTERM, SIGINT and SIGHUP, so the engine
// writes web storage out instead of losing its last seconds of changes.
#pragma once

#include <functional>

namespace qv::fw::qt {

// `on_signal` runs on the loop thread. Call once, after the Qt application exists.
void handle_termination_signals(std::function<void()> on_signal);

}  // namespace qv::fw::qt
