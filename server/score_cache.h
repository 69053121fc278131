// In-memory top 100 of each table and its ready-made fetch answer.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "store.h"

namespace tollix_server {

inline constexpr int kTopRows = 100;

// "|" before every field, three fields per record, best first; "|" alone for
// an empty table, so a fresh service still answers leaderboard data.
std::string render_table(const std::vector<StoredResult>& rows);

class ScoreCache {
 public:
  ScoreCache();

  // Replaces a table with rows read from the store (already in order).
  void load(int table, std::vector<StoredResult> rows);

  // Places newly stored results. Their ids are higher than any before, so an
  // equal score goes after the ones already listed.
  void add(const std::vector<StoredResult>& fresh);

  // Whether a result of `score` stored elsewhere may belong in the table's
  // top rows (an equal score too: another node's id may be the lower).
  bool could_enter(int table, long long score) const;

  // The answer to a fetch of `table`; never touches the database.
  std::shared_ptr<const std::string> answer(int table) const;

  std::vector<StoredResult> rows(int table) const;

  // Goes up whenever a table changes; lets a page of all tables be remade
  // only when needed.
  uint64_t version() const { return version_.load(std::memory_order_acquire); }

  // Seconds since each table's answer was last made, from the store or new results.
  std::array<double, kTableCount> ages_seconds() const;

 private:
  mutable std::mutex mutex_;
  std::array<std::vector<StoredResult>, kTableCount> rows_;
  std::array<std::shared_ptr<const std::string>, kTableCount> answers_;
  std::array<std::chrono::steady_clock::time_point, kTableCount> made_;
  std::atomic<uint64_t> version_{0};
};

}  // namespace tollix_server
