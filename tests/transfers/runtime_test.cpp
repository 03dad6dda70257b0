// The task runtime: elastic pools, and blocking jobs awaited from tasks.
#include <gtest/gtest.h>

#include <condition_variable>
#include <latch>
#include <stdexcept>
#include <thread>

#include "framework/core/task_runtime.hpp"

namespace qv::fw {
namespace {

TEST(TaskRuntime, BlockingJobsNeverWaitForAFreeThread) {
  // Each job waits for all the others: this only finishes if all run at once.
  constexpr int kJobs = 24;
  TaskRuntime runtime;
  // The latch opens at 24 arrivals. With even one thread fewer, the jobs already running would
  // wait forever, so a pool with a fixed limit makes this test hang rather than fail.
  std::latch all_started(kJobs);
  std::vector<std::future<int>> results;
  for (int i = 0; i < kJobs; ++i)
    results.push_back(runtime.blocking([&all_started, i] {
      all_started.arrive_and_wait();
      return i;
    }));
  for (int i = 0; i < kJobs; ++i) EXPECT_EQ(results[i].get(), i);
  // The jobs have all returned by now, so this count has to include threads that are idle.
  EXPECT_GE(runtime.blocking_threads(), static_cast<std::size_t>(kJobs));
}

TEST(TaskRuntime, TasksAwaitBlockingJobsOnTheOtherPool) {
  constexpr int kTasks = 12;
  TaskRuntime runtime;
  // 24 arrivals: 12 tasks and 12 blocking jobs. No blocking job returns before both pools run 12
  // at once.
  std::latch both_pools(kTasks * 2);
  std::mutex m;
  std::condition_variable cv;
  int done = 0;
  std::vector<std::pair<std::thread::id, std::thread::id>> threads(kTasks);
  for (int i = 0; i < kTasks; ++i)
    runtime.spawn([&, i] {
      both_pools.count_down();
      auto blocking_thread = runtime.await_blocking([&] {
        both_pools.count_down();
        both_pools.wait();
        return std::this_thread::get_id();
      });
      std::lock_guard l(m);
      threads[i] = {std::this_thread::get_id(), blocking_thread};
      ++done;
      // Notifying while m is held keeps the test from returning and destroying cv during this
      // call.
      cv.notify_all();
    });
  std::unique_lock l(m);
  ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(30), [&] { return done == kTasks; }));
  for (const auto& [task, blocking] : threads) EXPECT_NE(task, blocking);
}

TEST(TaskRuntime, AFailedBlockingJobReachesItsAwaiter) {
  TaskRuntime runtime;
  // The exception is kept in the future and thrown again by get(), on the awaiting thread.
  auto result = runtime.blocking([]() -> int { throw std::runtime_error("broken"); });
  EXPECT_THROW(result.get(), std::runtime_error);
  // The pool goes on working.
  EXPECT_EQ(runtime.blocking([] { return 7; }).get(), 7);
}

TEST(TaskRuntime, IdleThreadsRetire) {
  ElasticPool pool("test", std::chrono::milliseconds(20));
  std::latch ran(4);
  // Waiting for each other forces four threads; otherwise one thread could run the four jobs in
  // turn.
  for (int i = 0; i < 4; ++i) pool.post([&] { ran.arrive_and_wait(); });
  ran.wait();
  // Polls for about 5 seconds at most, against an idle limit of 20 ms.
  for (int i = 0; i < 500 && pool.threads() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(pool.threads(), 0u);
}

}  // namespace
}  // namespace qv::fw
