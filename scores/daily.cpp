// The daily deal: today's UTC day, the deal everyone plays that day, the days played and the streak they make.
#include "scores/daily.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "engine/core/app.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "base/globals.h"
#include "base/settings_store.h"
#include "protocol/utc_day.h"
#include "scores/daily_upload.h"
#include "scores/state.h"
#include "puzzle/state.h"

namespace tx {

namespace {

// Classic: the mode whose rules every player's daily deal is played by.
constexpr double kDailyMode = 3;

std::string deal_list_text(const std::vector<int64_t>& deals) {
  std::string out;
  for (int64_t d : deals) out += (out.empty() ? "" : ",") + std::to_string(d);
  return out;
}

}  // namespace

// A clock file that cannot be opened, or does not begin with a number, falls through to the
// device's clock.
int64_t wall_seconds(eng::World& w) {
  if (const std::string* file = w.options ? w.options->extra_value(kClockFileOption) : nullptr) {
    std::ifstream in(*file);
    long long t = 0;
    if (in >> t) return t;
  }
  return static_cast<int64_t>(std::time(nullptr));
}

int64_t today_deal(eng::World& w) { return deal_id_of_day(utc_day_of(wall_seconds(w))); }

std::vector<int64_t> played_deals(eng::World& w) {
  const std::string text = load_setting(w, "DAILY", "played", "");
  std::vector<int64_t> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    const long long id = std::atoll(text.substr(at, end - at).c_str());
    int64_t day = 0;
    // An entry damaged by hand is dropped, not taken for another day.
    if (day_of_deal_id(id, day)) out.push_back(id);
    at = end + 1;
  }
  // deal_played and finish_daily_game run a binary search on this list and streak_of walks it day
  // by day, so order and uniqueness are restored here whatever the settings text held.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

bool deal_played(eng::World& w, int64_t deal) {
  const std::vector<int64_t> d = played_deals(w);
  return std::binary_search(d.begin(), d.end(), deal);
}

// Walks the ascending ids once, counting neighbouring days. With days 10, 11 and 13 played and
// today 14, run goes 1, 2, 1: longest is 2 and current is 1, since 13 is yesterday. An id for
// today that cannot be read gives 0 and 0.
Streak streak_of(const std::vector<int64_t>& deals, int64_t today) {
  Streak s;
  int64_t today_day = 0;
  if (!day_of_deal_id(today, today_day)) return s;
  int run = 0;
  int64_t last = 0;
  for (int64_t id : deals) {
    int64_t day = 0;
    if (!day_of_deal_id(id, day)) continue;
    // The run > 0 test keeps the first entry from being joined to the starting value of last.
    run = run > 0 && day == last + 1 ? run + 1 : 1;
    last = day;
    s.longest = std::max(s.longest, run);
    // Days played "after" today (the clock set back since) end no current streak.
    if (day == today_day || day == today_day - 1) s.current = run;
  }
  return s;
}

void start_daily_game(eng::World& w) {
  puzzle::State& ps = puzzle::state(w);
  scores::State& ss = scores::state(w);
  const int64_t deal = today_deal(w);
  // Saved before the next line overwrites it: end_daily_game reads the wheel's mode back from this
  // setting.
  save_setting(w, "SETTINGS", "game_mode", ps.game_mode);
  ps.game_mode = kDailyMode;
  ss.daily_deal = double(deal);
  ss.daily_practice = deal_played(w, deal) ? 1 : 0;
  w.random().force_game_seed(daily_game_seed(deal));
}

bool finish_daily_game(eng::World& w, const std::string& name) {
  puzzle::State& ps = puzzle::state(w);
  scores::State& ss = scores::state(w);
  const int64_t deal = static_cast<int64_t>(ss.daily_deal);
  if (deal == 0 || truth(ss.daily_practice)) return false;
  std::vector<int64_t> deals = played_deals(w);
  // A second call for the same deal stops here, because the first one has already put it in the
  // list.
  if (std::binary_search(deals.begin(), deals.end(), deal)) return false;
  deals.insert(std::upper_bound(deals.begin(), deals.end(), deal), deal);
  save_setting(w, "DAILY", "played", deal_list_text(deals));
  queue_daily_upload(w, deal, name, ps.score, ps.extra_data);
  return true;
}

void end_daily_game(eng::World& w) {
  puzzle::State& ps = puzzle::state(w);
  scores::State& ss = scores::state(w);
  // Without a daily game the mode in play must stay, so the stored one is loaded only when a deal
  // was set.
  if (ss.daily_deal == 0) return;
  ss.daily_deal = 0;
  ss.daily_practice = 0;
  ps.game_mode = load_setting(w, "SETTINGS", "game_mode", 3.0);
}

}  // namespace tx
