// Group commit: one writer thread stores waiting uploads in shared transactions.
#include "commit_queue.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <utility>
#include <vector>

#include "log.h"

namespace tollix_server {

namespace {

// Bounds one transaction so a burst cannot delay the first answers too long.
constexpr size_t kMaxBatch = 512;

// The longest a batch waits for more uploads to join it.
constexpr auto kMostGather = std::chrono::microseconds(2000);

// Under load every batch of another node may change a table; one reload in
// this time serves them all and keeps the writer storing.
constexpr auto kReloadGap = std::chrono::milliseconds(100);

}  // namespace

// Ids are handed out before commit, so another node's result may become
// visible after higher ids have been read: the catch-up reads this far back.
constexpr int64_t kCatchUpSlack = 4096;

CommitQueue::CommitQueue(Store& store, ScoreCache& cache, int duplicate_window_seconds, Metrics* metrics,
                         SpanIndex* spans)
    : store_(store),
      cache_(cache),
      metrics_(metrics),
      spans_(spans),
      duplicate_window_seconds_(duplicate_window_seconds) {}

void CommitQueue::refresh_spans(bool rebuild) {
  if (spans_ == nullptr) return;
  std::string error;
  if (rebuild) {
    if (!spans_->rebuild(store_, error)) log_line("cannot read the results: " + error, LogLevel::error);
    return;
  }
  std::vector<StoredResult> fresh;
  const bool ok = store_.scan(std::max<int64_t>(0, spans_->max_id() - kCatchUpSlack),
                              [&](const StoredResult& r, bool) {
                                if (!spans_->holds(r.id)) fresh.push_back(r);
                              },
                              error);
  if (!ok) log_line("cannot read new results: " + error, LogLevel::error);
  spans_->add(fresh);
}

// stop() can run twice, since a joined thread is no longer joinable.
CommitQueue::~CommitQueue() { stop(); }

// A failed read leaves the cached rows as they were.
void CommitQueue::reload_table(int table) {
  std::string error;
  std::vector<StoredResult> rows = store_.top(table, kTopRows, error);
  if (!error.empty()) {
    log_line("cannot read table " + std::to_string(table) + ": " + error);
    return;
  }
  cache_.load(table, std::move(rows));
}

void CommitQueue::reload_cache() {
  for (int t = 0; t < kTableCount; ++t) reload_table(t);
}

// `stale` is the writer's own copy, so no lock is needed. A table reloaded 40 ms ago is held back
// and due in 60 ms; with none held back the result is the largest time point, which does not
// shorten the writer's wait.
std::chrono::steady_clock::time_point CommitQueue::reload_stale(std::array<bool, kTableCount>& stale) {
  const auto now = std::chrono::steady_clock::now();
  auto next_due = std::chrono::steady_clock::time_point::max();
  for (size_t t = 0; t < stale.size(); ++t) {
    if (!stale[t]) continue;
    if (now - reloaded_[t] >= kReloadGap) {
      reload_table(static_cast<int>(t));
      reloaded_[t] = now;
      stale[t] = false;
    } else {
      next_due = std::min(next_due, reloaded_[t] + kReloadGap);
    }
  }
  return next_due;
}

void CommitQueue::note_changes(const std::vector<StoreChange>& changes) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const StoreChange& c : changes) {
    spans_behind_ = true;
    spans_stale_ = spans_stale_ || c.removal;
    for (int t = 0; t < kTableCount; ++t) {
      if (c.table == kAllTables || (c.table == t && cache_.could_enter(t, c.best_score))) {
        stale_[static_cast<size_t>(t)] = true;
      }
    }
  }
  wake_.notify_one();
}

bool CommitQueue::start(std::string& error) {
  data_version_ = store_.data_version();
  for (int t = 0; t < kTableCount; ++t) {
    std::vector<StoredResult> rows = store_.top(t, kTopRows, error);
    if (!error.empty()) return false;
    cache_.load(t, std::move(rows));
  }
  if (spans_ != nullptr && !spans_->rebuild(store_, error)) return false;
  writer_ = std::thread([this] { run(); });
  store_.watch([this](const std::vector<StoreChange>& changes) { note_changes(changes); });
  return true;
}

void CommitQueue::stop() {
  store_.watch(nullptr);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock, or the writer could test its condition, miss the change and go to sleep.
    stopping_ = true;
  }
  wake_.notify_all();
  if (writer_.joinable()) writer_.join();
}

bool CommitQueue::submit(Upload upload, Stored done) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_) return false;
  waiting_.push_back(Pending{std::move(upload), std::move(done)});
  // A writer busy storing takes the queue when it is done; only an idle one,
  // or one gathering a batch that is now whole, needs waking.
  if (waiting_.size() == 1 || waiting_.size() == gather_until_) wake_.notify_one();
  return true;
}

void CommitQueue::gather(std::unique_lock<std::mutex>& lock) {
  // Each commit costs its sync and its pages' writes whatever its size, and
  // under load the answers of one batch bring the next uploads a moment
  // later: the clients answered last come back while the writer stores the
  // others, so batches settle at half the clients. Waiting a fraction of a
  // commit's time for as many as recent batches held stores them together.
  // Never when the recent batches were single uploads (no load: no wait),
  // nor past a quarter of the last commit's time.
  const size_t want = *std::max_element(recent_sizes_.begin(), recent_sizes_.end());
  if (waiting_.empty() || waiting_.size() >= want || stopping_ || want < 4) return;
  const auto until = std::chrono::steady_clock::now() + std::min(last_commit_ / 4, kMostGather);
  gather_until_ = want;
  wake_.wait_until(lock, until, [&] { return stopping_ || waiting_.size() >= want; });
  gather_until_ = 0;
}

void CommitQueue::on_batch_end(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  batch_end_ = hook ? std::make_shared<const std::function<void()>>(std::move(hook)) : nullptr;
}

Inserted CommitQueue::submit(const Upload& upload, std::string& error) {
  std::promise<std::pair<Inserted, std::string>> told;
  std::future<std::pair<Inserted, std::string>> outcome = told.get_future();
  if (!submit(upload, [&told](const Upload&, const Inserted& stored, const std::string& why) {
        told.set_value({stored, why});
      })) {
    error = "service stopping";
    return {};
  }
  auto [stored, why] = outcome.get();
  error = std::move(why);
  return stored;
}

bool CommitQueue::check_store(int timeout_ms, std::string& error) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (stopping_) {
    error = "service stopping";
    return false;
  }
  // With 4 checks asked so far this one is number 5, answered once checks_done_ reaches 5. After a
  // timeout the request stays counted and the writer still answers it.
  const uint64_t ticket = ++checks_asked_;
  wake_.notify_one();
  if (!done_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return checks_done_ >= ticket; })) {
    error = "the store did not answer within " + std::to_string(timeout_ms) + " ms";
    return false;
  }
  error = check_error_;
  return check_ok_;
}

void CommitQueue::store_batch(std::vector<Pending>& batch) {
  uploads_.clear();
  for (const Pending& p : batch)
    if (!p.upload.verified()) uploads_.push_back(&p.upload);
  std::string error;
  const auto start = std::chrono::steady_clock::now();
  bool ok = uploads_.empty() || store_.insert_batch(uploads_, duplicate_window_seconds_, inserted_, error);
  // Verified uploads are stored one by one beside the batch, each with its recorded game.
  if (ok && uploads_.size() != batch.size()) {
    std::vector<Inserted> all;
    all.reserve(batch.size());
    size_t plain = 0;
    for (const Pending& p : batch) {
      Inserted one;
      if (!p.upload.verified()) one = inserted_[plain++];
      else if (!(ok = store_.insert_verified(p.upload, one, error))) break;
      all.push_back(one);
    }
    if (ok) inserted_ = std::move(all);
  }
  last_commit_ = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  recent_sizes_[recent_at_++ % recent_sizes_.size()] = batch.size();
  if (metrics_ != nullptr) metrics_->observe_commit(last_commit_.count() / 1e6, batch.size());
  if (ok) {
    std::vector<StoredResult> fresh;
    fresh.reserve(batch.size());
    for (size_t i = 0; i < batch.size(); ++i) {
      if (inserted_[i].duplicate || inserted_[i].seed_taken) continue;
      const Upload& u = batch[i].upload;
      StoredResult r{inserted_[i].id, u.table, u.name, u.score, u.extra, inserted_[i].created, u.deal};
      r.verified = u.verified();
      fresh.push_back(std::move(r));
    }
    // The daily table has no all-time top rows of its own.
    std::vector<StoredResult> game_tables;
    for (const StoredResult& r : fresh) {
      if (r.table < kTableCount) game_tables.push_back(r);
    }
    cache_.add(game_tables);
    if (spans_ != nullptr) spans_->add(fresh);
  } else {
    log_line("store failed for " + std::to_string(batch.size()) + " results: " + error, LogLevel::error);
  }
  // Each upload hears of its own result, once; nobody else is woken.
  static const std::string no_error;
  for (size_t i = 0; i < batch.size(); ++i) {
    batch[i].done(batch[i].upload, ok ? inserted_[i] : Inserted{}, ok ? no_error : error);
  }
  if (hook_) (*hook_)();
}

void CommitQueue::run() {
  std::vector<Pending> batch;
  auto next_version_look = std::chrono::steady_clock::now();
  std::array<bool, kTableCount> stale{};
  for (;;) {
    // An operator command or another node commits through its own
    // connection; a look at data_version once a second, busy or not, and the
    // tables the store told of, bring that into the cache. The reloads run
    // here, between batches, so they never hide a result just added.
    const auto reload_due = reload_stale(stale);
    bool behind = false, removed = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      std::swap(behind, spans_behind_);
      std::swap(removed, spans_stale_);
    }
    if (behind) refresh_spans(removed);
    if (std::chrono::steady_clock::now() >= next_version_look) {
      next_version_look = std::chrono::steady_clock::now() + std::chrono::seconds(1);
      const int64_t version = store_.data_version();
      if (version != data_version_) {
        data_version_ = version;
        reload_cache();
        refresh_spans(true);
        log_line("tables changed by another process; cache reloaded");
      }
    }
    uint64_t checks = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait_until(lock, std::min(next_version_look, reload_due), [&] {
        return stopping_ || !waiting_.empty() || checks_asked_ > checks_done_ || spans_behind_ ||
               std::find(stale_.begin(), stale_.end(), true) != stale_.end();
      });
      for (size_t t = 0; t < stale.size(); ++t) stale[t] = stale[t] || stale_[t];
      stale_.fill(false);
      checks = checks_asked_;
      hook_ = batch_end_;
      gather(lock);
      batch.clear();
      while (!waiting_.empty() && batch.size() < kMaxBatch) {
        batch.push_back(std::move(waiting_.front()));
        waiting_.pop_front();
      }
      if (batch.empty() && checks == checks_done_) {
        if (stopping_) return;
        continue;
      }
    }
    if (!batch.empty()) store_batch(batch);
    if (checks > checks_done_) {
      std::string error;
      const bool ok = store_.ping(error);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        checks_done_ = checks;
        check_ok_ = ok;
        check_error_ = error;
      }
      done_.notify_all();
    }
  }
}

}  // namespace tollix_server
