/*
 * Passes each message to one process-wide sink, and drops it while none is set. A single mutex
 * covers both replacing the sink and calling it.
 */
#include "log.hpp"

#include <mutex>

namespace qv::fw::log {
namespace {
std::mutex sink_mutex;
Sink& current_sink() {
  static Sink sink;
  return sink;
}
void write(Level level, std::string_view target, std::string_view text) {
  // Held while the sink runs, so a sink must not log or call set_sink itself: the mutex is not
  // recursive.
  std::lock_guard lock(sink_mutex);
  if (current_sink()) current_sink()(level, target, text);
}
}  // namespace

void set_sink(Sink sink) {
  std::lock_guard lock(sink_mutex);
  current_sink() = std::move(sink);
}
void warn(std::string_view target, std::string_view text) { write(Level::Warn, target, text); }
void debug(std::string_view target, std::string_view text) { write(Level::Debug, target, text); }

}  // namespace qv::fw::log
