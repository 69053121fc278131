// Fixed set of threads running posted jobs in order of arrival.
#include "worker_pool.h"

namespace tollix_server {

// Starts threads that take jobs from one mutex-guarded queue until stop() lets them drain it and
// joins them.
WorkerPool::WorkerPool(size_t threads) {
  for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::post(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void WorkerPool::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Joined without the mutex, which the workers need to finish the queue. A second stop() finds
  // nothing joinable.
  for (std::thread& t : threads_) {
    if (t.joinable()) t.join();
  }
}

void WorkerPool::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Empty here means stopping; while jobs remain, they still run.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Runs unlocked, so other threads can post and take jobs meanwhile.
    job();
  }
}

}  // namespace tollix_server
