// The player's own statistics per game mode, kept in the settings file beside the described keys.
#pragma once
#include <cstddef>
#include <vector>

namespace eng {
class World;
}

namespace tx {

inline constexpr int kStatsKept = 30;  // results kept per mode for the chart

struct ModeStats {
  double games = 0;
  double best = 0;
  double sums = 0;            // sums completed over every game
  std::vector<double> last;   // the last results, oldest first, at most kStatsKept
};

// Section "STATS_MODE_<mode>": games, best, sums and last (the results joined by ",").
ModeStats load_mode_stats(eng::World& w, int mode);
void record_game(eng::World& w, int mode, double score, double sums);
// The mean of the last `n` results (fewer when fewer were played); 0 for none.
double average_of_last(const ModeStats& s, size_t n);

}  // namespace tx
