// A seeded random player for the headless runtime: taps (mostly on live instances), drags, keys, typed text,
// wheel steps, device turns, trips to the background and network switches, with a record of what it reached.
#pragma once
#include <cstdint>
#include <deque>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/core/runtime.h"

namespace tx_soak {

struct Coverage {
  std::set<std::string> scenes;
  std::set<int> menu_pages;    // current_menu while a menu scene showed
  std::set<int> modes_played;  // game_mode while a round's clock ran
  long long taps = 0, drags = 0, keys = 0, texts = 0, wheels = 0;
  long long turns = 0, backgrounds = 0, network_switches = 0;
  long long sums = 0;        // completed sums (score rose while playing)
  long long rounds = 0, lives_lost = 0;
  long long games_ended = 0;  // end-of-game page reached
  std::string summary() const;
};

// Where a player who wants a sum taps next, found by the game's own move search on a copy of the board: a selected
// token outside the combination (to unselect it), else an unselected token of it, else the draw token. False
// while no round runs or tokens move.
bool next_move(eng::World& w, double& x, double& y);

class RandomPlayer {
 public:
  RandomPlayer(eng::Runtime& rt, uint64_t seed);

  // The input of the next frame. Turns, background and network changes are applied to the device at once,
  // the way the platform reports them between frames.
  std::vector<eng::InputEvent> next_input();
  // Records what the frame just run reached.
  void observe();
  // Leaves the background and turns the network back on (before the runtime goes away).
  void settle_device();

  Coverage coverage;

 private:
  void start_action();
  void queue_tap(double x, double y);
  void queue_drag(double x, double y);
  bool pick_instance(double& x, double& y);
  void press_key();
  void type_text();
  void turn_device();
  double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
  int whole(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(double p) { return uniform(0, 1) < p; }

  eng::Runtime& rt_;
  std::mt19937_64 rng_;
  std::deque<std::vector<eng::InputEvent>> queued_;  // input of the coming frames, one entry per frame
  int background_frames_ = 0;
  // Spells of ordinary play, of no input at all (clocks run out, games end) and of hurried tapping.
  enum class Mood { ordinary, idle, hurried };
  Mood mood_ = Mood::ordinary;
  int mood_frames_ = 0;
  double last_score_ = 0, last_lives_ = 0, last_round_ = 0;
  bool was_on_end_page_ = false;
  std::vector<eng::Instance*> candidates_;
  std::vector<double> weights_;
};

}  // namespace tx_soak
