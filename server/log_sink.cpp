// The request log's one writer thread, for lines that may wait a moment.
#include "log_sink.h"

#include <chrono>

#include "log.h"

namespace tollix_server {

namespace {

// Past this much waiting, the writer is woken before its interval is up.
constexpr size_t kSoon = 256 * 1024;
// The most one slot holds: past it the writer is stuck, and the loop waits
// for it rather than holding ever more in memory.
constexpr size_t kMostHeld = 4 * 1024 * 1024;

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
  std::string rest;
  collect(rest);
  write_log_batch(rest);
  std::lock_guard<std::mutex> lock(mutex_);
  running_ = false;
}

LogSink::Slot& LogSink::slot() {
  std::lock_guard<std::mutex> lock(mutex_);
  return slots_.emplace_back();
}

void LogSink::take(Slot& slot, std::string& batch) {
  if (batch.empty()) return;
  bool soon;
  {
    std::unique_lock<std::mutex> lock(slot.mutex);
    slot.room.wait(lock, [&] { return slot.pending.size() < kMostHeld || !running_ || stopping_; });
    // Once stopping, the writer may have taken its last look: write at once,
    // the slot's own lines first.
    if (!running_ || stopping_) {
      write_log_batch(slot.pending);
      write_log_batch(batch);
      return;
    }
    slot.pending += batch;
    soon = slot.pending.size() >= kSoon;
  }
  batch.clear();
  if (soon) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      soon_ = true;
    }
    wake_.notify_one();
  }
}

bool LogSink::collect(std::string& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (Slot& s : slots_) {
    {
      std::lock_guard<std::mutex> slot_lock(s.mutex);
      out += s.pending;
      s.pending.clear();
    }
    s.room.notify_all();
  }
  soon_ = false;
  return stopping_;
}

void LogSink::run() {
  std::string mine;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait_for(lock, std::chrono::milliseconds(interval_ms_), [this] { return stopping_ || soon_; });
    }
    const bool last = collect(mine);
    write_log_batch(mine);
    if (last) return;
  }
}

}  // namespace tollix_server
