// The game modes: one row each holding what differs between them. The numbers are the ones `game_mode` holds, the
// settings store keeps and the mode wheel's sectors follow.
#pragma once
#include "base/messages.h"

namespace tx {

enum class Mode : int { arcade = 0, time_attack = 1, zen = 2, classic = 3 };
constexpr int kModeCount = 4;

// What `extra_data` counts during a game; the HUD line and the score tables show it.
enum class Extra { rounds, seconds_played, sums, nothing };
// When the board lights up a sum by itself.
enum class HintWait { never, after_five_games, every_four_seconds };
// Where the HUD shows `extra_data`.
enum class ExtraLine { none, top, bottom };

struct ModeRow {
  Mode mode;
  int wheel_sector;            // the sector of the mode wheel showing it
  bool clock_runs;             // false: no clock and no clock ring
  double clock_cut_per_round;  // seconds each round's clock is shorter than the last (never below 30)
  double seconds_per_token;    // the clock's gain for each token of a completed sum
  bool board_refills;          // a cleared board is dealt again with 5 seconds more instead of ending the round
  double lives;                // at the start of a game; a mode without lives loses at the first time-out
  HintWait hints;
  bool power_ups;
  bool values_make_up_rest;    // a new token may take the value that makes the board's rest up to the target
  bool rounds_numbered;        // the round panel says "Round N", else `round_title`
  Msg round_title;
  Msg last_time_out_text;      // under "Game over"
  Extra extra;
  Msg extra_label;             // the HUD's and the score list's name for `extra_data`
  const char* extra_separator;
  ExtraLine extra_line;
  int score_table;             // local and online table
  Mode scores_shown;           // the table the score page opens on
  bool forces_interstitial;    // a full-screen ad when the result is recorded
};

// The row of a `game_mode` value; a number no mode has reads as classic, the mode a fresh game starts in.
const ModeRow& mode_row(double game_mode);
// The mode in a sector of the wheel.
double mode_in_sector(int sector);
// `extra_data` as the HUD line and the score list show it.
std::string format_extra_data(double mode, double data);

}  // namespace tx
