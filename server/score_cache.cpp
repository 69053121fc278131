// In-memory top 100 of each table and its ready-made fetch answer.
#include "score_cache.h"

#include <algorithm>

namespace tollix_server {

// Keeps each table's rows sorted next to the text built from them, so a fetch only takes a shared
// pointer and formats nothing. A bulk load replaces a table and an add merges new rows in; both
// rebuild the text, restamp its age and raise the version while holding the one mutex. Readers
// take the same mutex, so they see a table either before or after a change.
std::string render_table(const std::vector<StoredResult>& rows) {
  if (rows.empty()) return "|";
  std::string out;
  out.reserve(rows.size() * 32);
  for (const StoredResult& r : rows) {
    out += '|';
    out += r.name;
    out += '|';
    out += std::to_string(r.score);
    out += '|';
    out += std::to_string(r.extra);
  }
  return out;
}

ScoreCache::ScoreCache() {
  for (auto& a : answers_) a = std::make_shared<const std::string>("|");
  made_.fill(std::chrono::steady_clock::now());
}

void ScoreCache::load(int table, std::vector<StoredResult> rows) {
  if (rows.size() > static_cast<size_t>(kTopRows)) rows.resize(kTopRows);
  // Rendered before the lock is taken, so readers don't wait while the text is built.
  auto answer = std::make_shared<const std::string>(render_table(rows));
  std::lock_guard<std::mutex> lock(mutex_);
  rows_[static_cast<size_t>(table)] = std::move(rows);
  answers_[static_cast<size_t>(table)] = std::move(answer);
  made_[static_cast<size_t>(table)] = std::chrono::steady_clock::now();
  version_.fetch_add(1, std::memory_order_release);
}

void ScoreCache::add(const std::vector<StoredResult>& fresh) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::array<bool, kTableCount> changed{};
  for (const StoredResult& r : fresh) {
    auto& rows = rows_[static_cast<size_t>(r.table)];
    // Rows run from high to low, and the search stops at the first row below the new score: with
    // 90, 70, 70, 50 listed, a 70 goes in at index 3.
    const auto at = std::upper_bound(rows.begin(), rows.end(), r.score,
                                     [](long long score, const StoredResult& x) { return score > x.score; });
    // In a full table, a score equal to or below the last row lands at index 100 and is dropped,
    // with nothing rendered again.
    if (at - rows.begin() >= kTopRows) continue;
    rows.insert(at, r);
    if (rows.size() > static_cast<size_t>(kTopRows)) rows.pop_back();
    changed[static_cast<size_t>(r.table)] = true;
  }
  for (size_t t = 0; t < changed.size(); ++t) {
    if (!changed[t]) continue;
    answers_[t] = std::make_shared<const std::string>(render_table(rows_[t]));
    made_[t] = std::chrono::steady_clock::now();
    version_.fetch_add(1, std::memory_order_release);
  }
}

bool ScoreCache::could_enter(int table, long long score) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto& rows = rows_[static_cast<size_t>(table)];
  // The size test comes first, so back() is never called on an empty table.
  return rows.size() < static_cast<size_t>(kTopRows) || score >= rows.back().score;
}

std::shared_ptr<const std::string> ScoreCache::answer(int table) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return answers_[static_cast<size_t>(table)];
}

std::vector<StoredResult> ScoreCache::rows(int table) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return rows_[static_cast<size_t>(table)];
}

std::array<double, kTableCount> ScoreCache::ages_seconds() const {
  const auto now = std::chrono::steady_clock::now();
  std::array<double, kTableCount> ages{};
  std::lock_guard<std::mutex> lock(mutex_);
  for (size_t t = 0; t < ages.size(); ++t) ages[t] = std::chrono::duration<double>(now - made_[t]).count();
  return ages;
}

}  // namespace tollix_server
