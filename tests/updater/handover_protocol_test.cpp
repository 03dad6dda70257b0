// The hand-over's words, their order and their timing, as both processes
// judge them.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "src/handover_protocol.hpp"

namespace qv::shell {
namespace {

using namespace std::chrono_literals;
using Step = HandOverProgress::Step;

// Each case feeds a fresh HandOverProgress one character at a time and judges the answer to the
// last one. The default delay here is 5000 ms and runs from the paint, not from the start: painted
// at 800 ms, healthy is taken at 5800 ms, while painted at 1000 ms, it is refused at 5999 ms.
TEST(HandOverProtocolTest, OnlyTheWordsInTheirOrderAndTimeEndIt) {
  const struct {
    const char* what;
    std::string words;
    // Offsets from one common start, not gaps between words. The loop indexes this by the position
    // in words, so it needs an entry for each character.
    std::vector<std::chrono::milliseconds> at;  // when each word came
    Step outcome;                                // of the last word
    std::string refusal;
  } cases[] = {
      {"in order and in time", "1PH", {0ms, 800ms, 5800ms}, Step::Healthy, ""},
      {"healthy just when the delay is over", "1PH", {0ms, 0ms, 5000ms}, Step::Healthy, ""},
      {"started, then painted", "1P", {0ms, 300ms}, Step::Further, ""},
      {"healthy at once", "H", {0ms}, Step::Refused, "it said \"H\" out of turn before it had started"},
      {"painted before it started", "P", {0ms}, Step::Refused, "it said \"P\" out of turn before it had started"},
      {"healthy before it painted", "1H", {0ms, 6000ms}, Step::Refused,
       "it said \"H\" out of turn after its window showed"},
      {"started twice", "11", {0ms, 1ms}, Step::Refused, "it said \"1\" out of turn after its window showed"},
      {"healthy sooner than the delay after painting", "1PH", {0ms, 1000ms, 5999ms}, Step::Refused,
       "it said it was healthy sooner than 5000 ms after its first screen painted"},
      {"healthy twice", "1PHH", {0ms, 0ms, 5000ms, 5001ms}, Step::Refused,
       "it said \"H\" out of turn after it said it was healthy"},
      {"a word of no hand-over", "1x", {0ms, 1ms}, Step::Refused, "it said \"x\", no word of the hand-over"},
  };
  // The clock is read once per case and the offsets are added to it, so the test judges delays of
  // seconds without sleeping.
  for (const auto& c : cases) {
    HandOverProgress progress;
    const auto start = HandOverProgress::Clock::now();
    Step step = Step::Further;
    for (std::size_t i = 0; i < c.words.size(); ++i) {
      step = progress.take(c.words[i], start + c.at[i]);
      // Words before the last must be accepted, or the outcome would belong to another word than
      // the one the case is about. A failure here ends the whole test, later cases included.
      if (i + 1 < c.words.size()) ASSERT_NE(step, Step::Refused) << c.what << ": word " << i;
    }
    EXPECT_EQ(step, c.outcome) << c.what;
    // The refusal text is read only after a refusal; for other outcomes the case must hold an
    // empty string.
    EXPECT_EQ(step == Step::Refused ? progress.refusal() : "", c.refusal) << c.what;
  }
}

TEST(HandOverProtocolTest, ARefusedWordDoesNotCountAndTheDelayRunsFromThePaint) {
  HandOverProgress progress(1000ms);
  const auto start = HandOverProgress::Clock::now();
  // Until a paint has been accepted there is no moment to count the delay from, so this is empty.
  EXPECT_FALSE(progress.healthy_from());
  EXPECT_EQ(progress.take('P', start), Step::Refused);
  EXPECT_EQ(progress.reached(), " before it had started");
  EXPECT_EQ(progress.take('1', start), Step::Further);
  EXPECT_EQ(progress.reached(), " after its window showed");
  EXPECT_EQ(progress.take('P', start + 200ms), Step::Further);
  // Painted at 200 ms with a delay of 1000 ms gives 1200 ms: a word at 1199 ms is refused and the
  // same word at 1200 ms is accepted.
  EXPECT_EQ(progress.healthy_from(), start + 1200ms);
  EXPECT_EQ(progress.take('H', start + 1199ms), Step::Refused);
  // The early word left the progress at the paint, which is why the retry below can still succeed.
  EXPECT_EQ(progress.last(), kPaintedWord);
  EXPECT_EQ(progress.take('H', start + 1200ms), Step::Healthy);
}

// The new program's side: it says nothing out of turn, whatever asks it to,
// so the real shell never ends a hand-over the old process would refuse.
TEST(HandOverProtocolTest, TheNewProgramSaysEachWordOnlyInItsTurn) {
  // A number that names no socket is not written to, and leaves the environment.
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  setenv(kStartedChannelVariable, std::to_string(pipe_ends[1]).c_str(), 1);
  EXPECT_FALSE(take_started_channel());
  EXPECT_EQ(std::getenv(kStartedChannelVariable), nullptr);
  EXPECT_FALSE(announce_started());
  close(pipe_ends[0]);
  close(pipe_ends[1]);

  int channel[2];
  // channel[0] plays the old process's end and channel[1] is the one named to the new program.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, channel), 0);
  setenv(kStartedChannelVariable, std::to_string(channel[1]).c_str(), 1);
  ASSERT_TRUE(take_started_channel());
  EXPECT_EQ(std::getenv(kStartedChannelVariable), nullptr);
  // Drains what is waiting without blocking, so each call returns only the words sent since the
  // call before.
  auto heard = [&] {
    std::string words;
    char word;
    while (recv(channel[0], &word, 1, MSG_DONTWAIT) == 1) words += word;
    return words;
  };
  EXPECT_FALSE(announce_painted());
  EXPECT_EQ(announce_healthy(), HealthyHeard::OutOfTurn);
  EXPECT_EQ(heard(), "");
  EXPECT_TRUE(announce_started());
  EXPECT_FALSE(announce_started());
  // Read before the paint is announced, so it can only give a lower bound for the healthy time
  // checked below.
  const auto before_paint = HandOverProgress::Clock::now();
  EXPECT_TRUE(announce_painted());
  ASSERT_TRUE(healthy_from());
  EXPECT_GE(*healthy_from(), before_paint + kHealthyDelay);
  // Sooner than the delay after its paint: not said, and the channel stays.
  EXPECT_EQ(announce_healthy(), HealthyHeard::OutOfTurn);
  EXPECT_TRUE(has_started_channel());
  // Neither the second start nor the early healthy word reached the other end.
  EXPECT_EQ(heard(), "1P");
  // Its page died: nothing more is said.
  EXPECT_TRUE(forgo_health());
  // NoChannel, unlike the OutOfTurn above, means that waiting longer will not help.
  EXPECT_EQ(announce_healthy(), HealthyHeard::NoChannel);
  EXPECT_EQ(heard(), "");
  close(channel[0]);
}

}  // namespace
}  // namespace qv::shell
