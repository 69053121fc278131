// Group commit: one writer thread stores waiting uploads in shared transactions.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "score_cache.h"
#include "store.h"

namespace tollix_server {

class CommitQueue {
 public:
  // Owns no store or cache; both outlive the queue.
  CommitQueue(Store& store, ScoreCache& cache);
  ~CommitQueue();

  // Reads the tables into the cache and starts the writer.
  bool start(std::string& error);
  // Stores what is queued, then stops the writer.
  void stop();

  // Blocks until the upload is committed to disk and shown in the cache.
  // Returns its id, or -1 with `error` when it could not be stored.
  int64_t submit(const Upload& upload, std::string& error);

 private:
  struct Pending {
    const Upload* upload;
    int64_t id = 0;
    std::string error;
    bool done = false;
  };

  void run();
  void reload_cache();
  void reload_table(int table);
  // Marks the tables another's commit may have changed (the store's thread).
  void note_changes(const std::vector<StoreChange>& changes);

  Store& store_;
  ScoreCache& cache_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<Pending*> waiting_;
  bool stopping_ = false;
  // Tables the store told of a change in since the writer last looked.
  std::array<bool, kTableCount> stale_{};
  std::thread writer_;
  int64_t data_version_ = 0;
};

}  // namespace tollix_server
