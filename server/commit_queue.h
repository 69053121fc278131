// Group commit: one writer thread stores waiting uploads in shared transactions.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "metrics.h"
#include "score_cache.h"
#include "span_index.h"
#include "store.h"

namespace tollix_server {

class CommitQueue {
 public:
  // Owns no store, cache or metrics; they outlive the queue (`metrics` may
  // be null). An upload identical to one stored in the last
  // `duplicate_window_seconds` is not stored again.
  CommitQueue(Store& store, ScoreCache& cache, int duplicate_window_seconds = 600, Metrics* metrics = nullptr,
              SpanIndex* spans = nullptr);
  ~CommitQueue();

  // Reads the tables into the cache and starts the writer.
  bool start(std::string& error);
  // Stores what is queued, then stops the writer.
  void stop();

  // Told once, on the writer's thread, when the upload's batch is committed
  // to disk and shown in the cache (or the upload found to repeat one that
  // is). Id -1 with `error` when it could not be stored.
  using Stored = std::function<void(const Upload& upload, const Inserted& outcome, const std::string& error)>;

  // Queues the upload and returns at once; `done` runs when it is stored.
  // False, and `done` never runs, when the queue is stopping.
  bool submit(Upload upload, Stored done);
  // The same for a thread that may wait: blocks until it is stored.
  Inserted submit(const Upload& upload, std::string& error);

  // Runs on the writer's thread after every batch's `done` calls, so what they
  // gathered can leave together.
  void on_batch_end(std::function<void()> hook);

  // Has the writer run the store's trivial query and says whether it
  // answered; false with `error` when it failed or took over `timeout_ms`
  // (a writer stuck on a locked or failing database).
  bool check_store(int timeout_ms, std::string& error);

 private:
  struct Pending {
    Upload upload;
    Stored done;
  };

  void run();
  // Under load, holds the writer (lock held on entry) a moment for more uploads.
  void gather(std::unique_lock<std::mutex>& lock);
  void reload_cache();
  void store_batch(std::vector<Pending>& batch);
  void reload_table(int table);
  // Reloads the stale tables whose last reload is old enough; returns when
  // the next one held back is due.
  std::chrono::steady_clock::time_point reload_stale(std::array<bool, kTableCount>& stale);
  // Marks the tables another's commit may have changed (the store's thread).
  void note_changes(const std::vector<StoreChange>& changes);
  // Brings in what others stored (`rebuild`: also what they took away).
  void refresh_spans(bool rebuild);

  Store& store_;
  ScoreCache& cache_;
  Metrics* metrics_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<Pending> waiting_;
  bool stopping_ = false;
  // Tables the store told of a change in since the writer last looked.
  std::array<bool, kTableCount> stale_{};
  SpanIndex* spans_;
  bool spans_behind_ = false;  // others stored results
  bool spans_stale_ = false;   // others may have removed some
  std::array<std::chrono::steady_clock::time_point, kTableCount> reloaded_{};  // writer only
  std::thread writer_;
  int64_t data_version_ = 0;
  int duplicate_window_seconds_;
  // Store checks asked for and answered; the writer answers all waiting at once.
  uint64_t checks_asked_ = 0;
  uint64_t checks_done_ = 0;
  bool check_ok_ = false;
  std::string check_error_;
  // The last batches' sizes and the last commit's time (the writer's), and
  // the size a gathering writer waits for (under mutex_; 0: not gathering).
  std::array<size_t, 8> recent_sizes_{};
  size_t recent_at_ = 0;
  std::chrono::microseconds last_commit_{0};
  size_t gather_until_ = 0;
  std::vector<const Upload*> uploads_;  // the writer's, reused
  std::vector<Inserted> inserted_;
  std::shared_ptr<const std::function<void()>> batch_end_;  // under mutex_
  std::shared_ptr<const std::function<void()>> hook_;       // the writer's copy
};

}  // namespace tollix_server
