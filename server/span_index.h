// Every shown result in memory, in leaderboard order per table and per UTC day, ISO week and all time.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "rank_list.h"
#include "store.h"

namespace tollix_server {

// The three game tables and the daily deal's (one list per deal day).
inline constexpr int kSpanTables = 4;
inline constexpr int kDealTable = 3;

enum class Span : uint8_t { day, week, all };

struct RankRow {
  size_t rank = 0;  // 1 is the best
  std::string name;
  long long score = 0;
  long long extra = 0;
};

struct RankAnswer {
  size_t rank = 0;
  size_t of = 0;  // results in that table and span
  std::vector<RankRow> around;
};

// The day a result counts for: its deal's day in the daily table, else the
// UTC day it was stored on.
int64_t result_day(const StoredResult& r);

class SpanIndex {
 public:
  // Everything again from the store, hidden results kept aside; the old
  // contents answer until the new are ready.
  bool rebuild(Store& store, std::string& error);
  // Results stored since (ids above those held): this node's or another's.
  void add(const std::vector<StoredResult>& fresh);
  bool holds(int64_t id) const;
  int64_t max_id() const;
  size_t count() const;
  // Goes up with every change, so a page made from the lists is remade only when needed.
  uint64_t generation() const;

  // `day` is any day of the span wanted (ignored for all time). A score is
  // ranked as if stored now; an id where it stands (false when that result
  // is not in that table and span).
  void rank_of_score(int table, Span span, int64_t day, long long score, RankAnswer& out) const;
  bool rank_of_id(int table, Span span, int64_t day, int64_t id, RankAnswer& out) const;
  // A name's best result in the list (false when it has none there).
  bool rank_of_name(int table, Span span, int64_t day, const std::string& name, RankAnswer& out) const;
  // The best `n`, and the fetch answer of the best 100 ("|name|score|extra"...).
  std::vector<RankRow> top(int table, Span span, int64_t day, size_t n) const;
  std::shared_ptr<const std::string> answer(int table, Span span, int64_t day) const;

  // Rows shown above and below a ranked result.
  static constexpr size_t kAround = 5;

 private:
  struct Record {
    long long score = 0;
    long long extra = 0;
    uint64_t name_at = 0;
    uint16_t name_size = 0;
    int8_t table = -1;  // -1: no result of this id
    bool hidden = false;
    int32_t day = 0;
  };
  // Records by id in pieces of a fixed size: growing never copies what is
  // held, so an id past the end costs a piece, not a second copy of them all.
  class Records {
   public:
    size_t size() const { return size_; }
    Record& operator[](size_t id) { return pieces_[id >> kShift][id & kMask]; }
    const Record& operator[](size_t id) const { return pieces_[id >> kShift][id & kMask]; }
    void resize(size_t n);

   private:
    static constexpr size_t kShift = 16;
    static constexpr size_t kMask = (size_t{1} << kShift) - 1;
    std::vector<std::unique_ptr<Record[]>> pieces_;
    size_t size_ = 0;
  };
  struct Contents {
    Records records;  // by id
    std::string names;            // every record's name, end to end
    std::unordered_map<uint64_t, RankList> lists;
    std::unordered_set<std::string> hidden_names;
    int64_t max_id = 0;
    size_t shown = 0;
  };
  static uint64_t key(int table, Span span, int64_t day);
  // Keeps the record of `r`; true when it is new and shown (then it goes into its lists).
  static bool hold(Contents& c, const StoredResult& r, bool hidden);
  const RankList* list(int table, Span span, int64_t day) const;
  RankRow row(const RankList& l, size_t at) const;
  void fill_around(const RankList& l, size_t first, size_t end, RankAnswer& out) const;

  mutable std::shared_mutex mutex_;
  Contents c_;
  mutable std::mutex answers_mutex_;
  mutable std::unordered_map<uint64_t, std::shared_ptr<const std::string>> answers_;
  uint64_t answers_made_after_ = 0;  // goes up with every change
};

}  // namespace tollix_server
