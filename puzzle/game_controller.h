// The game controller: mode rules, score, lives, clock, running sum, hint timers, the HUD and the pause dialog.
#pragma once
#include <string>
#include <vector>

#include "kit/widgets.h"

namespace tx {

class game : public Obj {
  ENG_KIND(game, Obj)
 public:
  double active = 0;
  double round_ended = 0;
  double game_round = 0;
  double time = 120;
  double max_time = 120;
  double addition = 0;
  double hint_active = 0;
  double hint_wait_max = 0;
  double hint_wait = 0;
  double help_time = 0;
  double max_help_time = 0;
  double bomb_active = 0;
  uint64_t seed = 0;  // the game's, from which every round draws
  std::vector<double> stack;  // entries of value, colour, power-up kind; the last entry is the top

  void on_create() override;
  void on_step() override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;
  // Stops play and opens the pause dialog unless it is open already.
  void do_pause();

 private:
  void step_play();
  void step_time_bonus();
  void draw_timer(double cx, double value, double full, int icon);
  void refresh_texts();

  // HUD texts, rebuilt only when their numbers change.
  std::string sum_text_, score_text_, lives_text_, mode_text_;
  double sum_of_ = -1, target_of_ = -1, score_of_ = -1, lives_of_ = -1, mode_of_ = -1, mode_key_ = -1;
};

// The one controller of the play scene, or nullptr.
game* find_game(eng::World& w);

class gb_pause : public g_rb {
  ENG_KIND(gb_pause, g_rb)
 public:
  int dialog = -1;  // the open confirm dialog's id

  void on_create() override;
  void on_step() override;
  void on_release(double px, double py) override;
  void on_key_press(eng::Key k) override;
  void dump_fields(nlohmann::json& out) const override;
  void open_dialog();
};

}  // namespace tx
