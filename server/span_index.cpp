// Every shown result in memory, in leaderboard order per table and per UTC day, ISO week and all time.
#include "span_index.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <span>

#include "score_cache.h"
#include "utc_day.h"

namespace tollix_server {

int64_t result_day(const StoredResult& r) {
  int64_t day = 0;
  if (r.table == kDealTable && day_of_deal_id(r.deal, day)) return day;
  return utc_day_of(r.created);
}

namespace {

// The daily table keeps one list per deal; a week or all time of deals would mix different deals.
std::span<const Span> spans_of(int table) {
  static const Span kEvery[] = {Span::day, Span::week, Span::all};
  return {kEvery, table == kDealTable ? size_t{1} : size_t{3}};
}

}  // namespace

uint64_t SpanIndex::key(int table, Span span, int64_t day) {
  if (span == Span::all) day = 0;
  if (span == Span::week) day = iso_week_start(day);
  return (static_cast<uint64_t>(table) << 60) | (static_cast<uint64_t>(span) << 56) |
         (static_cast<uint64_t>(day) & ((uint64_t{1} << 56) - 1));
}

void SpanIndex::Records::resize(size_t n) {
  const size_t pieces = (n + kMask) >> kShift;
  while (pieces_.size() > pieces) pieces_.pop_back();
  while (pieces_.size() < pieces) pieces_.push_back(std::make_unique<Record[]>(kMask + 1));
  // What a smaller size left in its last piece is no record of the larger.
  for (size_t id = size_; id < n && (id >> kShift) < pieces_.size(); ++id) (*this)[id] = Record{};
  size_ = n;
}

bool SpanIndex::hold(Contents& c, const StoredResult& r, bool hidden) {
  if (r.id <= 0 || r.table < 0 || r.table >= kSpanTables) return false;
  const size_t at = static_cast<size_t>(r.id);
  if (at >= c.records.size()) c.records.resize(at + 1);
  Record& rec = c.records[at];
  if (rec.table >= 0) return false;  // already held
  rec.score = r.score;
  rec.extra = r.extra;
  rec.name_at = c.names.size();
  rec.name_size = static_cast<uint16_t>(std::min<size_t>(r.name.size(), UINT16_MAX));
  c.names.append(r.name, 0, rec.name_size);
  rec.table = static_cast<int8_t>(r.table);
  rec.day = static_cast<int32_t>(result_day(r));
  rec.hidden = hidden;
  c.max_id = std::max(c.max_id, r.id);
  if (!hidden) ++c.shown;
  return !hidden;
}

bool SpanIndex::rebuild(Store& store, std::string& error) {
  Contents fresh;
  std::vector<std::string> hidden;
  if (!store.hidden_names(hidden, error)) return false;
  fresh.hidden_names.insert(hidden.begin(), hidden.end());
  // Each table's results sorted once, then dealt out in leaderboard order to
  // their day's, week's and all time's lists: far quicker than inserting ten
  // million one by one, and only one table's copy is held beside the lists
  // while they are made.
  std::array<std::vector<RankEntry>, kSpanTables> by_table;
  const int64_t last_id = store.max_id(error);
  if (last_id < 0) return false;
  fresh.records.resize(static_cast<size_t>(std::max<int64_t>(0, last_id)) + 1);
  const bool ok = store.scan(0, [&](const StoredResult& r, bool is_hidden) {
    if (hold(fresh, r, is_hidden)) by_table[static_cast<size_t>(r.table)].push_back(RankEntry{r.score, r.id});
  }, error);
  if (!ok) return false;
  // Trimmed before the lists are made, so their copies never meet the lists' peak.
  fresh.records.resize(static_cast<size_t>(fresh.max_id) + 1);
  fresh.names.shrink_to_fit();
  std::vector<RankList*> made;
  for (int table = 0; table < kSpanTables; ++table) {
    std::vector<RankEntry>& entries = by_table[static_cast<size_t>(table)];
    std::sort(entries.begin(), entries.end(), ranks_before);
    for (const RankEntry& e : entries) {
      const int64_t day = fresh.records[static_cast<size_t>(e.id)].day;
      for (Span s : spans_of(table)) {
        RankList& l = fresh.lists[key(table, s, day)];
        if (l.size() == 0) made.push_back(&l);
        l.append(e);
      }
    }
    std::vector<RankEntry>().swap(entries);
  }
  for (RankList* l : made) l->end_appends();
  {
    std::unique_lock<std::shared_mutex> lock(mutex_);
    std::swap(c_, fresh);
  }
  // The old contents and the copies made on the way back to the system, not
  // kept by the allocator for a next rebuild that may be hours away.
  fresh = Contents{};
#ifdef __GLIBC__
  malloc_trim(0);
#endif
  std::lock_guard<std::mutex> lock(answers_mutex_);
  ++answers_made_after_;
  answers_.clear();
  return true;
}

void SpanIndex::add(const std::vector<StoredResult>& fresh) {
  if (fresh.empty()) return;
  {
    std::unique_lock<std::shared_mutex> lock(mutex_);
    for (const StoredResult& r : fresh) {
      if (!hold(c_, r, c_.hidden_names.count(r.name) > 0)) continue;
      for (Span s : spans_of(r.table)) c_.lists[key(r.table, s, result_day(r))].insert(RankEntry{r.score, r.id});
    }
  }
  std::lock_guard<std::mutex> lock(answers_mutex_);
  ++answers_made_after_;
  for (const StoredResult& r : fresh) {
    for (Span s : spans_of(r.table)) answers_.erase(key(r.table, s, result_day(r)));
  }
}

bool SpanIndex::holds(int64_t id) const {
  std::shared_lock<std::shared_mutex> lock(mutex_);
  return id > 0 && static_cast<size_t>(id) < c_.records.size() && c_.records[static_cast<size_t>(id)].table >= 0;
}

int64_t SpanIndex::max_id() const {
  std::shared_lock<std::shared_mutex> lock(mutex_);
  return c_.max_id;
}

uint64_t SpanIndex::generation() const {
  std::lock_guard<std::mutex> lock(answers_mutex_);
  return answers_made_after_;
}

size_t SpanIndex::count() const {
  std::shared_lock<std::shared_mutex> lock(mutex_);
  return c_.shown;
}

const RankList* SpanIndex::list(int table, Span span, int64_t day) const {
  const auto it = c_.lists.find(key(table, span, day));
  return it == c_.lists.end() ? nullptr : &it->second;
}

RankRow SpanIndex::row(const RankList& l, size_t at) const {
  const RankEntry& e = l.at(at);
  const Record& rec = c_.records[static_cast<size_t>(e.id)];
  return RankRow{at + 1, c_.names.substr(rec.name_at, rec.name_size), rec.score, rec.extra};
}

void SpanIndex::fill_around(const RankList& l, size_t first, size_t end, RankAnswer& out) const {
  end = std::min(end, l.size());
  for (size_t k = first; k < end; ++k) out.around.push_back(row(l, k));
}

void SpanIndex::rank_of_score(int table, Span span, int64_t day, long long score, RankAnswer& out) const {
  out = RankAnswer{};
  std::shared_lock<std::shared_mutex> lock(mutex_);
  const RankList* l = list(table, span, day);
  if (l == nullptr) {
    out.rank = 1;
    return;
  }
  const size_t ahead = l->at_least(score);
  out.rank = ahead + 1;
  out.of = l->size();
  // Five ahead of it, and the five it would push down a place.
  fill_around(*l, ahead >= kAround ? ahead - kAround : 0, ahead + kAround, out);
}

bool SpanIndex::rank_of_id(int table, Span span, int64_t day, int64_t id, RankAnswer& out) const {
  out = RankAnswer{};
  std::shared_lock<std::shared_mutex> lock(mutex_);
  if (id <= 0 || static_cast<size_t>(id) >= c_.records.size()) return false;
  const Record& rec = c_.records[static_cast<size_t>(id)];
  if (rec.table != table || rec.hidden) return false;
  // A stored result's own day or week unless another is asked for.
  const RankList* l = list(table, span, day < 0 ? rec.day : day);
  if (l == nullptr) return false;
  const size_t at = l->position(RankEntry{rec.score, id});
  if (at == l->size()) return false;
  out.rank = at + 1;
  out.of = l->size();
  fill_around(*l, at >= kAround ? at - kAround : 0, at + kAround + 1, out);
  return true;
}

bool SpanIndex::rank_of_name(int table, Span span, int64_t day, const std::string& name, RankAnswer& out) const {
  out = RankAnswer{};
  int64_t best = 0;
  {
    std::shared_lock<std::shared_mutex> lock(mutex_);
    const uint64_t wanted = key(table, span, day);
    // A scan of every record: only the page's search asks, on a worker, never on a loop.
    for (size_t id = 1; id < c_.records.size(); ++id) {
      const Record& rec = c_.records[id];
      if (rec.table != table || rec.hidden || rec.name_size != name.size()) continue;
      if (key(table, span, rec.day) != wanted) continue;
      if (c_.names.compare(rec.name_at, rec.name_size, name) != 0) continue;
      if (best == 0 || ranks_before(RankEntry{rec.score, static_cast<int64_t>(id)},
                                    RankEntry{c_.records[static_cast<size_t>(best)].score, best})) {
        best = static_cast<int64_t>(id);
      }
    }
  }
  return best != 0 && rank_of_id(table, span, day, best, out);
}

std::vector<RankRow> SpanIndex::top(int table, Span span, int64_t day, size_t n) const {
  std::vector<RankRow> rows;
  std::shared_lock<std::shared_mutex> lock(mutex_);
  const RankList* l = list(table, span, day);
  if (l == nullptr) return rows;
  n = std::min(n, l->size());
  rows.reserve(n);
  for (size_t k = 0; k < n; ++k) rows.push_back(row(*l, k));
  return rows;
}

std::shared_ptr<const std::string> SpanIndex::answer(int table, Span span, int64_t day) const {
  const uint64_t k = key(table, span, day);
  uint64_t generation = 0;
  {
    std::lock_guard<std::mutex> lock(answers_mutex_);
    const auto it = answers_.find(k);
    if (it != answers_.end()) return it->second;
    generation = answers_made_after_;
  }
  std::vector<StoredResult> rows;
  for (RankRow& r : top(table, span, day, kTopRows)) {
    rows.push_back(StoredResult{0, table, std::move(r.name), r.score, r.extra, 0});
  }
  auto made = std::make_shared<const std::string>(render_table(rows));
  // Kept only when nothing changed since the rows were read: a change in
  // between would otherwise leave a stale answer standing.
  std::lock_guard<std::mutex> lock(answers_mutex_);
  if (generation == answers_made_after_) answers_.emplace(k, made);
  return made;
}

}  // namespace tollix_server
