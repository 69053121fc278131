// The message catalogue: texts by index from the device language's file.
#pragma once
#include <string>
#include <vector>

namespace eng {
class World;
class IniFile;
}

namespace tx {

// The catalogue's texts by the numbers its files give them ("0=Tollix", ...). Texts that follow one another (the
// how-to pages, the mode descriptions) are reached from the first with `+`.
enum class Msg : int {
  game_title = 0,
  loading = 1,
  yes = 2,
  no = 3,
  ok = 4,
  rating_question = 5,
  rating_accept = 6,
  rating_decline = 7,
  leaderboard_unavailable = 8,
  reminder = 9,
  hud_score = 10,
  round = 11,
  paused = 12,
  hold_on = 13,
  quit_game_question = 14,
  well_done = 15,
  board_cleared = 16,
  life_lost = 17,
  times_up = 18,
  ready = 19,
  game_over = 20,
  no_lives_left = 21,
  sound = 22,
  music = 23,
  tokens = 24,
  colours = 25,
  settings = 26,
  target_sum = 27,
  how_to_play = 28,
  howto_first_text = 29,  // four pages' texts, 29 to 32
  beat_the_clock = 33,
  name_heading = 34,
  score_heading = 35,
  reset_scores_question = 36,
  reset_scores = 37,
  you_scored = 38,
  points = 39,
  congratulations = 40,
  new_local_record = 41,
  new_online_record = 42,
  and_a = 43,
  enter_your_name = 44,
  your_name = 45,
  share_before_score = 46,
  share_after_score = 47,
  leave_question = 48,
  rounds_label = 49,
  time_label = 50,
  sums_label = 51,
  game_modes = 52,
  first_mode_text = 53,  // the modes in wheel order from arcade, 53 to 56
  maker_thanks = 57,
  daily_deal = 58,
  daily_practice = 59,
  daily_of = 60,
  rank_today = 61,  // then this week, all time and in today's deal, 61 to 64
  thousands_separator = 65,
  statistics = 66,
  stats_games = 67,
  stats_best = 68,
  stats_average = 69,
  stats_sums = 70,
  stats_streak = 71,
  stats_longest = 72,
  stats_last = 73,
  stats_none = 74,
  first_mode_name = 75,  // by mode number: arcade, time attack, zen, classic, 75 to 78
  howto_keys = 79,       // after the first how-to page's text where keys are the way to play
  version_licence = 80,  // "%1": the version
  replay = 81,
  replay_scored = 82,         // "%1": the player's name, "%2": the score
  replay_not_loaded = 83,     // then damaged and of another version, 83 to 85
  replay_leave = 86,
  all_tables = 87,       // the service's page of every table, from the browser's score page
};

constexpr Msg operator+(Msg first, int k) { return Msg(int(first) + k); }

void init_text_messages(eng::World& w);
// Reads keys "0", "1", ... of section "messages" until the first missing one (or a text "Z").
std::vector<std::string> read_catalogue(const eng::IniFile& ini);
// The file for a two-letter language code.
const char* catalogue_file(const std::string& lang);
// Message n, or "" when the catalogue does not hold it.
const std::string& msg(eng::World& w, int n);
inline const std::string& msg(eng::World& w, Msg m) { return msg(w, int(m)); }

}  // namespace tx
