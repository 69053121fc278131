// The player's own statistics per game mode, kept in the settings file beside the described keys.
#include "scores/play_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/settings_store.h"

namespace tx {

namespace {

// Keeps totals and recent results for each game mode in a settings section of its own. record_game
// loads the section, adds one game and writes all of it back, so nothing is held in memory between
// calls. The recent results are one comma-separated text, oldest first, which load_mode_stats
// checks entry by entry.
std::string section_of(int mode) { return "STATS_MODE_" + std::to_string(mode); }

}  // namespace

ModeStats load_mode_stats(eng::World& w, int mode) {
  const std::string sec = section_of(mode);
  ModeStats s;
  // A negative stored value counts as 0.
  s.games = std::max(0.0, load_setting(w, sec, "games", 0.0));
  s.best = std::max(0.0, load_setting(w, sec, "best", 0.0));
  s.sums = std::max(0.0, load_setting(w, sec, "sums", 0.0));
  const std::string text = load_setting(w, sec, "last", "");
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    char* stop = nullptr;
    const std::string item = text.substr(at, end - at);
    // An entry must be a number to its last character: "12,,x,40" gives 12 and 40.
    const double v = std::strtod(item.c_str(), &stop);
    // A damaged entry is left out rather than read as a result.
    if (!item.empty() && *stop == '\0' && std::isfinite(v) && v >= 0) s.last.push_back(v);
    at = end + 1;
  }
  // Drops from the front, so the newest results stay.
  if (s.last.size() > size_t(kStatsKept)) s.last.erase(s.last.begin(), s.last.end() - kStatsKept);
  return s;
}

void record_game(eng::World& w, int mode, double score, double sums) {
  ModeStats s = load_mode_stats(w, mode);
  s.games += 1;
  s.best = std::max(s.best, score);
  s.sums += sums;
  s.last.push_back(score);
  if (s.last.size() > size_t(kStatsKept)) s.last.erase(s.last.begin());
  std::string text;
  // Results are stored rounded down, 85.7 as "85", while `best` keeps the score as given.
  for (double v : s.last) text += (text.empty() ? "" : ",") + std::to_string(static_cast<long long>(std::floor(v)));
  const std::string sec = section_of(mode);
  save_setting(w, sec, "games", s.games);
  save_setting(w, sec, "best", s.best);
  save_setting(w, sec, "sums", s.sums);
  save_setting(w, sec, "last", text);
}

double average_of_last(const ModeStats& s, size_t n) {
  const size_t k = std::min(n, s.last.size());
  if (k == 0) return 0;
  double sum = 0;
  // Takes the newest k results and divides by k, not n: for 10, 20, 60 and n = 2 the mean is 40.
  for (size_t i = s.last.size() - k; i < s.last.size(); ++i) sum += s.last[i];
  return sum / double(k);
}

}  // namespace tx
