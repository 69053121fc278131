// The request log's one writer thread, for lines that may wait a moment.
#include "log_sink.h"

#include <chrono>

#include "log.h"

namespace tollix_server {

namespace {

// Past this much waiting, the writer is woken before its interval is up.
constexpr size_t kSoon = 256 * 1024;

}  // namespace

LogSink::LogSink(int interval_ms) : interval_ms_(interval_ms) {}

LogSink::~LogSink() { stop(); }

void LogSink::start() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (running_) return;
  running_ = true;
  stopping_ = false;
  thread_ = std::thread([this] { run(); });
}

void LogSink::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  running_ = false;
  write_log_batch(pending_);
}

void LogSink::take(std::string& batch) {
  if (batch.empty()) return;
  bool soon;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_ || stopping_) {
      write_log_batch(batch);
      return;
    }
    pending_ += batch;
    soon = pending_.size() >= kSoon;
  }
  batch.clear();
  if (soon) wake_.notify_one();
}

void LogSink::run() {
  std::string mine;
  for (;;) {
    bool last;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait_for(lock, std::chrono::milliseconds(interval_ms_),
                     [this] { return stopping_ || pending_.size() >= kSoon; });
      mine.swap(pending_);
      last = stopping_;
    }
    write_log_batch(mine);
    if (last) return;
  }
}

}  // namespace tollix_server
