// The daily deal's results on their way to the service's daily table, kept until it has them.
#include "scores/daily_upload.h"

#include <cmath>

#include "engine/core/world.h"
#include "engine/net/http.h"
#include "base/settings_store.h"
#include "protocol/check_value.h"
#include "protocol/utc_day.h"
#include "engine/storage/storage.h"
#include "scores/game_replay.h"
#include "scores/leaderboard.h"

namespace tx {

namespace {

// The service takes a deal up to a week late; more than that could never be stored.
constexpr size_t kMaxPending = 8;

// A recorded game is up to ~96 KB of text: kept in a file of its own, not in the settings file every setting rewrites.
constexpr const char* kReplayFile = "daily_replays.json";
constexpr size_t kMaxReplayFile = size_t{4} << 20;

// A file that cannot be read, does not parse or holds something other than an object counts as no
// games kept. Parsing runs with exceptions off, so bad text ends in the is_object test instead of
// a throw.
nlohmann::json read_replays(eng::World& w) {
  std::string text;
  if (!eng::read_file(w.storage_path(kReplayFile), text, kMaxReplayFile)) return nlohmann::json::object();
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  return j.is_object() ? j : nlohmann::json::object();
}

void write_replays(eng::World& w, const nlohmann::json& j) {
  if (!eng::atomic_write(w.storage_path(kReplayFile), j.dump(), &w.log())) w.debug("Could not keep the daily game.");
}

}  // namespace

std::string daily_replay(eng::World& w, int64_t deal) {
  const nlohmann::json j = read_replays(w);
  const auto it = j.find(std::to_string(deal));
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::vector<DailyResult> pending_daily(eng::World& w) {
  std::vector<DailyResult> out;
  const int n = int(load_setting(w, "DAILY", "pending", 0.0));
  for (int i = 0; i < n && i < int(kMaxPending); ++i) {
    const std::string k = "pending_" + std::to_string(i) + "_";
    DailyResult r;
    r.deal = static_cast<int64_t>(load_setting(w, "DAILY", k + "deal", 0.0));
    r.name = load_setting(w, "DAILY", k + "name", "");
    r.score = load_setting(w, "DAILY", k + "score", 0.0);
    r.extra = load_setting(w, "DAILY", k + "extra", 0.0);
    int64_t day = 0;
    if (day_of_deal_id(r.deal, day)) out.push_back(r);
  }
  return out;
}

// Rewrites the slots from 0 and then the count. When the queue shrinks from 3 to 2, the pending_2_
// settings remain but are no longer read, because the count ends the loop in pending_daily.
void save_pending_daily(eng::World& w, const std::vector<DailyResult>& pending) {
  for (size_t i = 0; i < pending.size(); ++i) {
    const std::string k = "pending_" + std::to_string(i) + "_";
    save_setting(w, "DAILY", k + "deal", double(pending[i].deal));
    save_setting(w, "DAILY", k + "name", pending[i].name);
    save_setting(w, "DAILY", k + "score", pending[i].score);
    save_setting(w, "DAILY", k + "extra", pending[i].extra);
  }
  save_setting(w, "DAILY", "pending", double(pending.size()));
  // The games of deals no longer waiting go with them.
  nlohmann::json kept = read_replays(w), still = nlohmann::json::object();
  for (const DailyResult& r : pending) {
    const auto it = kept.find(std::to_string(r.deal));
    if (it != kept.end()) still[std::to_string(r.deal)] = *it;
  }
  // The entries of still come only from kept, so equal sizes mean that nothing was dropped and the
  // file need not be rewritten.
  if (still.size() != kept.size()) write_replays(w, still);
}

void queue_daily_upload(eng::World& w, int64_t deal, const std::string& name, double score, double extra) {
  const std::string field = last_game_replay_field(w, score, extra);
  // The deal of a game stored here must be in the list saved below: save_pending_daily deletes
  // games whose deal is not waiting.
  if (!field.empty()) {
    nlohmann::json kept = read_replays(w);
    kept[std::to_string(deal)] = field;
    write_replays(w, kept);
  }
  std::vector<DailyResult> p = pending_daily(w);
  p.push_back(DailyResult{deal, name, score, extra});
  // pending_daily returns at most eight, so one push makes at most nine and dropping the oldest
  // one is enough.
  if (p.size() > kMaxPending) p.erase(p.begin());
  save_pending_daily(w, p);
  // A running uploader reads the queue afresh at each alarm, so it finds the new result by itself
  // and a second one is not made.
  if (!w.first<daily_uploader>()) w.create<daily_uploader>(0, 0);
}

// The check value is computed from the same name and floored numbers that are sent; changing one
// side alone would make them disagree. A score of 1250.7 goes into both as 1250.
std::string daily_upload_body(const std::string& key, const DailyResult& r, const std::string& replay) {
  const std::string name = pending_name(r.name);
  const long long s = static_cast<long long>(std::floor(r.score));
  const long long e = static_cast<long long>(std::floor(r.extra));
  std::string body = "name=" + eng::Http::url_encode(name) + "&score=" + std::to_string(s) + "&ex=" +
                     std::to_string(e) + "&cs=" + std::to_string(tollix_daily_check_value(key, r.deal, name, s, e, replay)) +
                     "&tb=3&deal=" + std::to_string(r.deal);
  if (!replay.empty()) body += "&rp=" + replay;
  return body;
}

void daily_uploader::on_create() {
  persistent = true;
  alarm[0] = 1;
}

// An alarm sends only the front result, and the next alarm is set by on_http, so one request is
// out at a time.
void daily_uploader::on_alarm(int n) {
  if (n != 0) return;
  eng::World& w = world();
  const std::vector<DailyResult> p = pending_daily(w);
  if (p.empty()) {
    destroy();
    return;
  }
  const std::string base = leaderboard_base(w);
  if (base.empty()) {
    destroy();  // no service to send to; the queue waits for a program that has one
    return;
  }
  sent_ = p.front();
  request = w.http_post(this, base + "/tollix/savescores.php",
                        daily_upload_body(TOLLIX_CHECK_KEY, sent_, daily_replay(w, sent_.deal)));
}

void daily_uploader::on_http(const eng::HttpAnswer& a) {
  if (a.id != request) return;
  request = -1;
  eng::World& w = world();
  const bool stored = a.status == 0 && a.result == "0";
  // A 4xx answer is final, except 408 (timeout) and 429 (too many requests), which may pass: 404
  // drops the result, 503 keeps it for another try.
  const bool refused = a.status == eng::HttpAnswer::kHttpError && a.http_code >= 400 && a.http_code < 500 &&
                       a.http_code != 408 && a.http_code != 429;
  if (stored || refused) {
    if (refused) w.debug("Daily result refused (HTTP " + std::to_string(a.http_code) + "); dropped");
    std::vector<DailyResult> p = pending_daily(w);
    // The queue may have changed while the request was out, for instance by queue_daily_upload
    // dropping the oldest, so the front goes only if it still matches the result that was sent.
    if (!p.empty() && p.front().deal == sent_.deal && p.front().score == sent_.score) p.erase(p.begin());
    save_pending_daily(w, p);
    // Goes on at once with the next result; with an empty queue that alarm destroys the uploader.
    alarm[0] = 1;
    return;
  }
  alarm[0] = 60 * w.frame_rate;
}

void daily_uploader::dump_fields(nlohmann::json& out) const { ENG_DUMP(out, request); }

}  // namespace tx
