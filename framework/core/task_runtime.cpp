#include "task_runtime.hpp"

#include <pthread.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace qv::fw {

// One io_context is the queue; each thread runs it one job at a time and leaves
// when it has been idle for the retire period. A post that finds no idle thread
// starts one, so a long blocking job never holds up the next.
struct ElasticPool::State {
  std::string name;
  std::chrono::milliseconds idle_retire;
  boost::asio::io_context context;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guard{context.get_executor()};
  mutable std::mutex m;
  std::size_t threads = 0, idle = 0, pending = 0;
  bool stopping = false;
  std::condition_variable all_gone;
};

namespace {
void worker_loop(const std::shared_ptr<ElasticPool::State>& s);
}

ElasticPool::ElasticPool(const char* name, std::chrono::milliseconds idle_retire)
    : state_(std::make_shared<State>()) {
  state_->name = name;
  state_->idle_retire = idle_retire;
}

ElasticPool::~ElasticPool() {
  std::unique_lock l(state_->m);
  state_->stopping = true;
  state_->guard.reset();
  // Wake idle threads so they see the stop; running jobs finish first.
  state_->context.stop();
  state_->all_gone.wait(l, [&] { return state_->threads == 0; });
}

std::size_t ElasticPool::threads() const {
  std::lock_guard l(state_->m);
  return state_->threads;
}

void ElasticPool::post(std::function<void()> job) {
  auto s = state_;
  {
    std::lock_guard l(s->m);
    if (s->stopping) return;
    ++s->pending;
    if (s->idle < s->pending) {
      ++s->threads;
      ++s->idle;
      std::thread([s] { worker_loop(s); }).detach();
    }
  }
  boost::asio::post(s->context, [s, job = std::move(job)] {
    {
      std::lock_guard l(s->m);
      --s->pending;
      --s->idle;
    }
    try {
      job();
    } catch (...) {
      // A task owns its own failures; one that escapes must not end the process.
    }
    std::lock_guard l(s->m);
    ++s->idle;
  });
}

namespace {
void worker_loop(const std::shared_ptr<ElasticPool::State>& s) {
  pthread_setname_np(pthread_self(), s->name.substr(0, 15).c_str());
  for (;;) {
    std::size_t ran = s->context.run_one_for(s->idle_retire);
    std::lock_guard l(s->m);
    if (s->stopping || (ran == 0 && s->idle > s->pending)) {
      --s->threads;
      --s->idle;
      if (s->threads == 0) s->all_gone.notify_all();
      return;
    }
    if (s->context.stopped()) s->context.restart();
  }
}
}  // namespace

TaskRuntime::TaskRuntime() : blocking_("qv-blocking"), workers_("qv-task") {}
TaskRuntime::~TaskRuntime() = default;

void TaskRuntime::spawn(std::function<void()> task) { workers_.post(std::move(task)); }

}  // namespace qv::fw
