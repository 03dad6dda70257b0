// The task runtime of the native commands: an elastic pool of workers that run
// commands as detached tasks, and a second elastic pool for blocking steps
// (dialogs, file writes, launching programs) that a task hands off and awaits.
// Neither pool queues work behind a fixed number of threads: a job that finds
// every thread busy gets a new one, and idle threads retire after a while.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>

namespace qv::fw {

class ElasticPool {
 public:
  explicit ElasticPool(const char* name, std::chrono::milliseconds idle_retire = std::chrono::seconds(30));
  ~ElasticPool();  // waits for the jobs already started
  ElasticPool(const ElasticPool&) = delete;
  ElasticPool& operator=(const ElasticPool&) = delete;

  void post(std::function<void()> job);
  std::size_t threads() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

class TaskRuntime {
 public:
  TaskRuntime();
  ~TaskRuntime();

  // Starts a detached task; nothing waits for it or stops it.
  void spawn(std::function<void()> task);

  // Runs `job` on the blocking pool. The future holds its value, or the
  // exception it ended with (a failed blocking job).
  template <class F>
  auto blocking(F job) -> std::future<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(job));
    auto future = task->get_future();
    blocking_.post([task] { (*task)(); });
    return future;
  }

  // From a task: runs `job` on the blocking pool and waits for it there, so the
  // task's own worker never does the blocking work itself.
  template <class F>
  auto await_blocking(F job) -> std::invoke_result_t<F> {
    return blocking(std::move(job)).get();
  }

  std::size_t worker_threads() const { return workers_.threads(); }
  std::size_t blocking_threads() const { return blocking_.threads(); }

 private:
  // Declared so that the workers stop first: their tasks may still await the blocking pool.
  ElasticPool blocking_;
  ElasticPool workers_;
};

}  // namespace qv::fw
