// Games played to their end by a seeded player in the headless game, and what their records give.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/runtime.h"
#include <ostream>
#include <string>

#include "puzzle/game_record.h"
#include "protocol/replay.h"

namespace tx_replay {

struct GamePlan {
  const char* name;
  double mode = 3;
  double target = 11;
  uint64_t seed = 1;           // the driver's --seed: the game's own seed is drawn from it
  int pace = 30;               // frames between the player's taps
  long long play_until = 0;    // after this frame the player only presses the panels' buttons, so the clock wins
  long long pause_at = -1;     // the pause button pressed then, and the dialog answered "no" a second later
  long long background_at = -1;  // the device in the background for two seconds from then
  bool power_ups = false;      // each power-up tapped as soon as there is one
  bool pause_by_key = false;   // the pause asked for with the P key, not the button
  double games_played = 0;
  int display_w = 0, display_h = 0;
  const char* os = "desktop";
  bool handheld = false;  // with os "web": a phone's browser
  uint64_t game_seed = 0;  // when set, the game's own seed instead of one drawn from `seed` (a daily deal's)
};

struct PlayedGame {
  tx::GameRecord record;
  replay::Replay replay;
  std::string packed;  // the binary form
  long long score = 0, extra = 0;
  int table = -1;
  int rounds = 0, lives_lost = 0, power_ups_used = 0, pauses = 0;
};

// The plan's player, frame by frame, in a game already under way in `rt`.
class PlanPlayer {
 public:
  PlanPlayer(const GamePlan& plan, eng::Runtime& rt);
  // The input of the next frame while the game runs (pause, background and resume set on the device).
  void next(std::vector<eng::InputEvent>& input);
  PlayedGame stats;  // rounds, lives lost, power-ups and pauses so far

 private:
  struct State;
  std::shared_ptr<State> s_;
};

// Plays the plan from the playing field's first frame to the end page; a game that does not end within four
// hours of frames comes back with an unfinished record.
PlayedGame play_game(const GamePlan& plan);

}  // namespace tx_replay

namespace tx_replay {
// Test names, not bytes, in gtest's messages.
inline void PrintTo(const GamePlan& p, std::ostream* os) { *os << p.name; }
}  // namespace tx_replay
