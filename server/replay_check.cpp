// Replay checks: decode, play with the game's own player, compare the claim with what the game gave.
#include "replay_check.h"

#include <chrono>
#include <memory>

#include "replay_play.h"
#include "utc_day.h"

namespace tollix_server {

namespace {

// Classic's table, whose rules the daily deal is played by.
constexpr int kClassicTable = 0;

}  // namespace

ReplayVerdict check_replay(replay::Player& player, Upload& upload) {
  ReplayVerdict v;
  replay::Replay r;
  v.reason = replay::decode(upload.replay, r);
  if (!v.reason.empty()) return v;
  upload.replay_seed = r.seed;
  const auto start = std::chrono::steady_clock::now();
  const replay::Outcome o = player.play(r);
  v.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!o.refusal.empty()) {
    v.reason = o.refusal;
  } else if (o.score != upload.score) {
    v.reason = "the replay scores " + std::to_string(o.score) + ", not " + std::to_string(upload.score);
  } else if (o.extra != upload.extra) {
    v.reason = "the replay's extra value is " + std::to_string(o.extra) + ", not " + std::to_string(upload.extra);
  } else if (upload.table == kDailyTable && (o.table != kClassicTable || r.seed != daily_game_seed(upload.deal))) {
    // The daily deal is classic's rules on the day's own seed, which anyone can work out from the date.
    v.reason = "the replay is not the daily deal of " + std::to_string(upload.deal);
  } else if (upload.table != kDailyTable && o.table != upload.table) {
    v.reason = "the replay belongs in table " + std::to_string(o.table) + ", not " + std::to_string(upload.table);
  } else {
    v.verified = true;
  }
  return v;
}

ReplayChecker::ReplayChecker(size_t threads, size_t queue) : queue_(queue) {
  for (size_t i = 0; i < (threads ? threads : 1); ++i) threads_.emplace_back([this] { run(); });
}

ReplayChecker::~ReplayChecker() { stop(); }

bool ReplayChecker::post(Upload upload, Done done) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_ || jobs_.size() >= queue_ + threads_.size()) return false;
    jobs_.push_back(Job{std::move(upload), std::move(done)});
  }
  wake_.notify_one();
  return true;
}

void ReplayChecker::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
}

void ReplayChecker::run() {
  // Made on first use: a player's game world takes a while to set up, and an idle service needs none.
  std::unique_ptr<replay::Player> player;
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    if (!player) player = std::make_unique<replay::Player>();
    const ReplayVerdict v = check_replay(*player, job.upload);
    job.done(std::move(job.upload), v);
  }
}

}  // namespace tollix_server
