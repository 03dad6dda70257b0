// The hand-over after an update, as both of its processes speak it. The
// process that replaced the program starts the new one with one end of a local
// socket pair (its number in kStartedChannelVariable); the new one says there
// how far it got, one word at a time, in this order and no other:
//   '1'  its window and event loop run;
//   'P'  its page painted its first screen (loaded, in a window started hidden);
//   'H'  it has stayed up at least kHealthyDelay since 'P': the hand-over is over.
// The old process keeps the program it replaced until 'H', and puts it back
// on any other word, order or timing, as on a death or silence: a release
// that says it is healthy without ever having shown its window cannot end
// the hand-over.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace qv::shell {

inline constexpr const char* kStartedChannelVariable = "QUORVEL_STARTED_FD";
inline constexpr char kStartedWord = '1';
inline constexpr char kPaintedWord = 'P';
inline constexpr char kHealthyWord = 'H';
inline constexpr std::array kHandOverWords{kStartedWord, kPaintedWord, kHealthyWord};
inline constexpr std::chrono::seconds kHealthyDelay{5};
// The new program waits this much longer before 'H': the old process may
// hear 'P' a little late on a busy machine, and must still count the delay.
inline constexpr std::chrono::seconds kHealthyMargin{1};

// How far a hand-over got, word by word, with the time each word was said or
// heard. The old process judges what it hears with it, and the new one says
// only what it allows.
class HandOverProgress {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Step { Further, Healthy, Refused };

  explicit HandOverProgress(std::chrono::milliseconds healthy_delay = kHealthyDelay)
      : healthy_delay_(healthy_delay) {}

  // The next word, at `at`. Refused: not the next word in order, or 'H' sooner
  // than the delay after 'P'; a refused word does not count.
  Step take(char word, Clock::time_point at);
  // Why the last word taken was refused.
  const std::string& refusal() const { return refusal_; }
  // The last word taken in order; nothing before the first.
  std::optional<char> last() const;
  // How far it got, for a report: " before it had started", " after its
  // window showed", " after its first screen painted".
  std::string reached() const;
  // The earliest moment 'H' may be said: kHealthyDelay after 'P'.
  std::optional<Clock::time_point> healthy_from() const;

 private:
  std::chrono::milliseconds healthy_delay_;
  std::size_t said_ = 0;
  std::optional<Clock::time_point> painted_at_;
  std::string refusal_;
};

// The new program's side: the channel it was given, and its words on it,
// each said only in its turn. Safe from any thread.

// Takes the channel out of the environment (the engine's helper processes
// must not inherit it); only a socket is taken. Whether one was.
bool take_started_channel();
// Whether a channel was taken and is still open.
bool has_started_channel();
// Say one word on the channel taken; false without one, out of turn, or when
// the watcher is gone.
bool announce_started();
bool announce_painted();
enum class HealthyHeard { NoChannel, OutOfTurn, Heard, WatcherGone };
// Says the last word, once its time has come, and closes the channel.
HealthyHeard announce_healthy();
// When 'H' may be said; nothing before 'P'.
std::optional<HandOverProgress::Clock::time_point> healthy_from();
// The program will not become healthy (its page died): nothing more is said,
// the channel stays open until the process ends. Whether a hand-over was
// still watching, i.e. the last word had not been said.
bool forgo_health();

}  // namespace qv::shell
