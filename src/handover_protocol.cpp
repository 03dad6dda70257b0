/*
 * Keeps the order and timing of the hand-over's words, and speaks them for the new program.
 * HandOverProgress is the rule book; the functions below it share one channel, one progress and
 * one flag, all under one mutex. The channel has to be taken before a word can be said, and the
 * last word closes it.
 */
#include "handover_protocol.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace qv::shell {

HandOverProgress::Step HandOverProgress::take(char word, Clock::time_point at) {
  const auto quoted = std::string("\"") + word + "\"";
  // The count is tested first, as it would index past the array after the last word. A second 'P'
  // is refused as out of turn "after its first screen painted".
  if (said_ == kHandOverWords.size() || word != kHandOverWords[said_]) {
    const bool known = std::find(kHandOverWords.begin(), kHandOverWords.end(), word) != kHandOverWords.end();
    refusal_ = known ? "it said " + quoted + " out of turn" + reached() : "it said " + quoted + ", no word of the hand-over";
    return Step::Refused;
  }
  // Being in turn means 'P' was taken, so healthy_from() has a value. With a 5 s delay and 'P' at
  // 10.0 s, 'H' is refused at 14.9 s and taken at 15.0 s.
  if (word == kHealthyWord && at < *healthy_from()) {
    refusal_ = "it said it was healthy sooner than " + std::to_string(healthy_delay_.count()) +
               " ms after its first screen painted";
    return Step::Refused;
  }
  if (word == kPaintedWord) painted_at_ = at;
  ++said_;
  return word == kHealthyWord ? Step::Healthy : Step::Further;
}

std::optional<char> HandOverProgress::last() const {
  if (said_ == 0) return std::nullopt;
  return kHandOverWords[said_ - 1];
}

std::string HandOverProgress::reached() const {
  if (last() == kHealthyWord) return " after it said it was healthy";
  if (last() == kPaintedWord) return " after its first screen painted";
  if (last() == kStartedWord) return " after its window showed";
  return " before it had started";
}

std::optional<HandOverProgress::Clock::time_point> HandOverProgress::healthy_from() const {
  if (!painted_at_) return std::nullopt;
  return *painted_at_ + healthy_delay_;
}

namespace {

std::mutex g_channel_mutex;
int g_started_channel = -1;
HandOverProgress g_said;
// Set once the program can no longer be healthy: it says nothing more.
bool g_health_forgone = false;

enum class Said { Heard, NotHeard, OutOfTurn };

// One word in its turn; whether anybody was there to hear it.
Said say_locked(char word) {
  if (g_started_channel < 0 || g_health_forgone) return Said::NotHeard;
  // The word counts before it is sent, so a failed send does not put the next one out of turn. A
  // refused word is not sent.
  if (g_said.take(word, HandOverProgress::Clock::now()) == HandOverProgress::Step::Refused) return Said::OutOfTurn;
  ssize_t sent;
  // Never SIGPIPE: the old process may be gone.
  while ((sent = send(g_started_channel, &word, 1, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
  }
  return sent == 1 ? Said::Heard : Said::NotHeard;
}

bool say(char word) {
  std::lock_guard lock(g_channel_mutex);
  return say_locked(word) == Said::Heard;
}

}  // namespace

bool take_started_channel() {
  const char* text = std::getenv(kStartedChannelVariable);
  if (!text) return false;
  char* end = nullptr;
  const long fd = std::strtol(text, &end, 10);
  // Rejects empty text, trailing characters and the standard streams 0 to 2; the upper bound keeps
  // the cast to int exact.
  const bool number = end != text && *end == '\0' && fd > 2 && fd < 1 << 20;
  unsetenv(kStartedChannelVariable);
  struct stat st{};
  // Whatever else an inherited number names is not written to.
  if (!number || fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  // Without this a child program would hold the socket open, and the old process would not see it
  // close when this one ends.
  fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
  std::lock_guard lock(g_channel_mutex);
  g_started_channel = static_cast<int>(fd);
  return true;
}

bool has_started_channel() {
  std::lock_guard lock(g_channel_mutex);
  return g_started_channel >= 0;
}

bool announce_started() { return say(kStartedWord); }
bool announce_painted() { return say(kPaintedWord); }

HealthyHeard announce_healthy() {
  std::lock_guard lock(g_channel_mutex);
  // Checked here because say_locked() answers NotHeard for this case too; below, NotHeard can only
  // mean that the send failed.
  if (g_started_channel < 0 || g_health_forgone) return HealthyHeard::NoChannel;
  const Said said = say_locked(kHealthyWord);
  // The channel stays open, so the word can be tried again later.
  if (said == Said::OutOfTurn) return HealthyHeard::OutOfTurn;
  close(std::exchange(g_started_channel, -1));
  return said == Said::Heard ? HealthyHeard::Heard : HealthyHeard::WatcherGone;
}

std::optional<HandOverProgress::Clock::time_point> healthy_from() {
  std::lock_guard lock(g_channel_mutex);
  return g_said.healthy_from();
}

bool forgo_health() {
  std::lock_guard lock(g_channel_mutex);
  if (g_started_channel < 0) return false;
  // Taken under the same mutex as 'H': either 'H' came first and closed the channel, or it is no
  // longer sent.
  g_health_forgone = true;
  return true;
}

}  // namespace qv::shell
