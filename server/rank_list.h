// A list of results kept in leaderboard order that answers "how many are ahead" and "which is k-th" quickly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tollix_server {

struct RankEntry {
  long long score = 0;
  int64_t id = 0;
};

// Best first; among equal scores the one stored first (the lower id).
inline bool ranks_before(const RankEntry& a, const RankEntry& b) {
  return a.score != b.score ? a.score > b.score : a.id < b.id;
}

// Sorted blocks of a few hundred entries and a Fenwick tree of their sizes:
// an insert moves at most one block's entries, and a rank or a k-th entry
// costs two binary searches, so ten million results answer in microseconds
// where a sorted array would move megabytes per insert and a count over the
// table would read all of it.
class RankList {
 public:
  // Replaces the contents with `sorted` (in leaderboard order).
  void assign(const std::vector<RankEntry>& sorted);
  // Builds a list in order without a copy of it: `e` ranks after every entry
  // held. `end_appends` once the last is in, before anything else is asked.
  void append(const RankEntry& e);
  void end_appends();
  void insert(const RankEntry& e);
  bool erase(const RankEntry& e);  // false when it is not there

  size_t size() const { return size_; }
  // Entries with a score at least `score`: one asked for ranks after them.
  size_t at_least(long long score) const;
  // The 0-based place of `e`, or size() when it is not there.
  size_t position(const RankEntry& e) const;
  // The entry at 0-based place `k` < size().
  const RankEntry& at(size_t k) const;

 private:
  static constexpr size_t kBlock = 512;
  size_t block_for(const RankEntry& e) const;
  size_t before_block(size_t b) const;
  void add_to_tree(size_t b, int delta);
  void rebuild_tree();

  std::vector<std::vector<RankEntry>> blocks_;
  std::vector<int64_t> tree_;  // 1-based Fenwick tree over block sizes
  size_t size_ = 0;
};

}  // namespace tollix_server
