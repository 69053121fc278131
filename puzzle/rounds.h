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

class round_button;

// One of the round panels' buttons: its icon, its place below the view centre, and what it does once the panels
// it closes have faded.
struct RoundButtonRow : eng::RowKind<round_button> {
  int icon;
  double y_offset;
  void (*when_closed)(eng::World& w);
};

// Start: play begins. OK: the next round, or the end-of-game page after the last life.
extern const RoundButtonRow gb_start, gb_ok;

// A round panel's button, whichever row it is made with: pressing it fades the panels, and it goes with them.
class round_button : public g_rb, public PanelButtonLook {
  ENG_ROW_KIND(round_button, g_rb)
 public:
  explicit round_button(const RoundButtonRow& r) : row(r) {}
  const RoundButtonRow& row;
  void on_create() override;
  void on_step() override;
  void on_release(double px, double py) override;
  void dump_fields(nlohmann::json& out) const override;
  bool claims_focus() const override { return true; }
};

}  // namespace tx
