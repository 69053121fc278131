// The daily deal: today's UTC day, the deal everyone plays that day, the days played and the streak they make.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace eng {
class World;
}

namespace tx {

inline constexpr const char* kClockFileOption = "clock-file";

// Unix seconds by the device's clock, or what the --clock-file names (tests step through days with it).
int64_t wall_seconds(eng::World& w);
// Today's deal id (YYYYMMDD of the UTC day).
int64_t today_deal(eng::World& w);

// The deals played, as ids, ascending and each once: a list of dates, not a counter, so a device whose date
// is set back or forward can neither merge two days nor count one twice.
std::vector<int64_t> played_deals(eng::World& w);
bool deal_played(eng::World& w, int64_t deal);

struct Streak {
  int current = 0;  // days in a row up to today, or up to yesterday while today is still to play
  int longest = 0;
};
Streak streak_of(const std::vector<int64_t>& deals, int64_t today);

// Starts today's deal as the play disc starts a game: classic rules on the day's seed; `daily_practice` says
// whether the day was played already. The wheel's mode is left as it was.
void start_daily_game(eng::World& w);
// The end page's part, once per game: the first finished game of the day is recorded as played and queued for
// the daily table under `name`. True when it counted (false: practice, or not a daily game).
bool finish_daily_game(eng::World& w, const std::string& name);
// The wheel's mode again after a daily game, which played classic rules.
void end_daily_game(eng::World& w);

}  // namespace tx
