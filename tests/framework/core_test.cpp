// The framework core the shell stands on: builder order, the one dispatcher and
// set-up step, managed state, event names and the context thread.
#include <gtest/gtest.h>
#include <gmock/gmock.h>
#include <pthread.h>

#include <limits>
#include <stdexcept>

#include "framework/core/app.hpp"
#include "framework/core/events.hpp"
#include "framework/core/process.hpp"
#include "framework/core/state.hpp"
#include "framework/headless/headless.hpp"

namespace qv::fw {
namespace {

using ::testing::ElementsAre;

// Logs its own name at init, so a test can read off the order and the settings the builder used.
// The log is held by reference and belongs to the test, so it has to outlive the builder and the
// app that own the facility.
class RecordingFacility final : public Facility {
 public:
  RecordingFacility(std::string name, std::vector<std::string>& log, bool fail = false)
      : name_(std::move(name)), log_(log), fail_(fail) {}
  std::string_view name() const override { return name_; }
  Status init(App&, const Json& settings) override {
    // The entry is written before the failure check, so a facility that fails still shows up. Null
    // settings leave the bare name, as in "c", while an object is appended, as in b={"k":1}.
    log_.push_back(name_ + (settings.is_null() ? "" : "=" + dump_json(settings)));
    if (fail_) return make_error("no luck");
    return {};
  }
  bool handle(std::string_view, Invocation&) override { return false; }

 private:
  std::string name_;
  std::vector<std::string>& log_;
  bool fail_;
};

Context one_window_context() {
  Context c;
  WindowConfig main;
  main.label = "main";
  c.windows = {main};
  return c;
}

TEST(Builder, InitialisesFacilitiesInRegistrationOrderWithTheirSettings) {
  std::vector<std::string> log;
  Context context = one_window_context();
  // Only "b" has an entry, so "c" and "a" must be initialised with null settings.
  context.plugins["b"] = {{"k", 1}};
  auto builder = Builder::default_builder();
  // Neither this order nor its reverse is alphabetical, so a builder that sorted by name would
  // fail the check.
  for (const char* name : {"c", "a", "b"}) builder.facility(std::make_unique<RecordingFacility>(name, log));
  auto app = builder.build(std::make_unique<headless::HeadlessBackend>(), std::move(context), {});
  ASSERT_TRUE(app.ok());
  EXPECT_THAT(log, ElementsAre("c", "a", R"(b={"k":1})"));
  EXPECT_THAT(app.value()->facility_order(), ElementsAre("c", "a", "b"));
}

TEST(Builder, AFailingFacilityFailsTheBuildAndStopsTheRest) {
  std::vector<std::string> log;
  auto builder = Builder::default_builder();
  builder.facility(std::make_unique<RecordingFacility>("first", log, true));
  builder.facility(std::make_unique<RecordingFacility>("second", log));
  auto app = builder.build(std::make_unique<headless::HeadlessBackend>(), one_window_context(), {});
  ASSERT_FALSE(app.ok());
  // The facility's own error says just "no luck", so its name in the message has to come from the
  // builder.
  EXPECT_THAT(app.error().message, ::testing::HasSubstr("first"));
  EXPECT_THAT(log, ElementsAre("first"));
}

TEST(Builder, ASecondDispatcherReplacesTheFirstAndTheSetUpStepRunsOnce) {
  std::vector<std::string> calls;
  auto builder = Builder::default_builder();
  // Returning false would let a chained dispatcher go on to the next one. The log would then read
  // "first", "second", so the single entry checked below proves replacement and not chaining.
  builder.invoke_handler([&](Invocation&) { calls.push_back("first"); return false; });
  builder.invoke_handler([&](Invocation& inv) {
    calls.push_back("second");
    inv.responder->resolve(nullptr);
    return true;
  });
  int setups = 0;
  builder.setup([&](App& app) {
    ++setups;
    // Exit is requested from inside the set-up step. The code has to survive until run() returns
    // it, and run() must come back without any other event to end it.
    app.exit(7);
    return Status{};
  });
  auto backend = std::make_unique<headless::HeadlessBackend>();
  auto built = builder.build(std::move(backend), one_window_context(), {});
  ASSERT_TRUE(built.ok());
  App& app = *built.value();

  Invocation inv;
  inv.command = "anything";
  inv.origin = headless::kOrigin;
  // The answer is dropped because the log alone tells which dispatcher ran.
  inv.responder = std::make_shared<Responder>([](bool, Json) {});
  app.handle_invoke(std::move(inv));
  EXPECT_THAT(calls, ElementsAre("second"));

  EXPECT_EQ(app.run(), 7);
  EXPECT_EQ(setups, 1);
}

TEST(StateRegistry, StoresOneValuePerTypeOnce) {
  StateRegistry registry;
  EXPECT_EQ(registry.try_get<int>(), nullptr);
  EXPECT_TRUE(registry.manage(std::make_shared<int>(1)));
  // The second int is refused and the stored 1 stays, so references handed out earlier keep their
  // value. Lookup goes by exact type: asking for long finds nothing although an int is there.
  EXPECT_FALSE(registry.manage(std::make_shared<int>(2)));
  EXPECT_EQ(*registry.try_get<int>(), 1);
  EXPECT_EQ(registry.try_get<long>(), nullptr);
}

TEST(EventNames, AllowOnlyLettersDigitsAndDashSlashColonUnderscore) {
  for (const char* good : {"quorvel://tray-action", "quorvel://updater-progress", "a", "A_9-/:"})
    EXPECT_TRUE(is_valid_event_name(good)) << good;
  // Each entry breaks the rule in its own way: empty, space, dot, asterisk, a letter outside
  // ASCII, a trailing newline and a question mark.
  for (const char* bad : {"", "tray action", "quorvel://tray.action", "tray*", "ü", "a\n", "tray-action?"})
    EXPECT_FALSE(is_valid_event_name(bad)) << bad;
}

TEST(EventBus, RefusesBadNamesAndDeliversToEveryListener) {
  EventBus bus;
  EXPECT_FALSE(bus.listen("bad name", {}, [](std::string_view, const Json&) {}).ok());
  EXPECT_FALSE(bus.emit("bad name", nullptr).ok());

  std::vector<std::string> seen;
  auto any = bus.listen("e", {}, [&](std::string_view, const Json& p) { seen.push_back("any " + dump_json(p)); });
  // A listener bound to a window still hears an untargeted emit, but not one aimed at another
  // window. Payload 1 therefore reaches both listeners, and payload 2, sent to "main", reaches
  // only the unbound one.
  auto other = bus.listen("e", {EventTarget::Kind::Window, "other"},
                          [&](std::string_view, const Json& p) { seen.push_back("other " + dump_json(p)); });
  ASSERT_TRUE(any.ok() && other.ok());
  ASSERT_TRUE(bus.emit("e", 1).ok());
  EXPECT_THAT(seen, ElementsAre("any 1", "other 1"));
  seen.clear();
  ASSERT_TRUE(bus.emit_to("main", "e", 2).ok());
  EXPECT_THAT(seen, ElementsAre("any 2"));
  // Removal goes by the id that listen returned, so the listener for "other" on the same event
  // stays.
  bus.unlisten("e", any.value());
  EXPECT_EQ(bus.listener_count("e"), 1u);
}

TEST(ContextThread, RunsOnANamedThreadWithTheStackAskedFor) {
  constexpr std::size_t kStack = 8 * 1024 * 1024;
  std::size_t stack = 0;
  // Linux limits a thread name to 16 bytes with its terminator; "context-build" needs 14.
  char name[16] = {};
  bool other_thread = false;
  const pthread_t caller = pthread_self();
  auto result = run_on_thread_with_stack("context-build", kStack, [&] {
    other_thread = !pthread_equal(caller, pthread_self());
    pthread_attr_t attr;
    // A failed assertion here leaves only the lambda, not the test. The stack size then stays 0
    // and the check after the call fails too.
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    pthread_getname_np(pthread_self(), name, sizeof name);
  });
  EXPECT_EQ(result.outcome, ThreadOutcome::Finished);
  EXPECT_TRUE(other_thread);
  // At least, not exactly, because the system may round the size up.
  EXPECT_GE(stack, kStack);
  EXPECT_STREQ(name, "context-build");
}

TEST(ContextThread, ReportsAFailureAndAThreadThatNeverStarted) {
  // An exception leaving a thread's entry function would terminate the process, so the runner has
  // to catch it and hand back its text.
  auto failed = run_on_thread_with_stack("t", 1 << 20, [] { throw std::runtime_error("boom"); });
  EXPECT_EQ(failed.outcome, ThreadOutcome::Failed);
  EXPECT_EQ(failed.failure, "boom");

  bool ran = false;
  // Half the range of size_t is more than any address space can map, so creating the thread must
  // fail. The body may then not run at all, not even on the calling thread as a fallback.
  auto not_started =
      run_on_thread_with_stack("t", std::numeric_limits<std::size_t>::max() / 2, [&] { ran = true; });
  EXPECT_EQ(not_started.outcome, ThreadOutcome::NotStarted);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace qv::fw
