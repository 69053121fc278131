// Rounds: the set-up and deal, the round-end and time-out panels, the start and OK buttons.
#pragma once
#include <string>

#include "kit/widgets.h"

namespace tx {

class game;

void start_round(game& c);
// The board is cleared (in a mode whose board does not refill).
void round_done(game& c);
// The clock ran out.
void time_ended(game& c);
// The OK button, 125 pixels below the view centre.
void create_ok_button(eng::World& w);

// The panel fields both round buttons are created with (a round button draws no title of its own).
struct PanelButtonLook {
  eng::Colour colour1 = eng::c_black;
  eng::Colour title_col = eng::c_white;
  double alpha_mult = 0;
  double alpha_var = 0.2;
  void dump_look(nlohmann::json& out) const;
};

class gb_start : public g_rb, public PanelButtonLook {
  ENG_KIND(gb_start, g_rb)
 public:
  void on_create() override;
  void on_step() override;
  void on_release(double px, double py) override;
  void dump_fields(nlohmann::json& out) const override;
  bool claims_focus() const override { return true; }
};

class gb_ok : public g_rb, public PanelButtonLook {
  ENG_KIND(gb_ok, g_rb)
 public:
  void on_create() override;
  void on_step() override;
  void on_release(double px, double py) override;
  void dump_fields(nlohmann::json& out) const override;
  bool claims_focus() const override { return true; }
};

}  // namespace tx
