// The globals that layers below their owner read too (the player's settings and counters, the display and the
// banner's lift, the palette, the texts, the menu's place), reached through the world, and the game's base object
// kind. Each layer above keeps its own in its `state.h`.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/grid.h"
#include "engine/core/instance.h"
#include "engine/storage/storage.h"
#include "engine/core/types.h"
#include "engine/core/world.h"

namespace tx {

struct Globals {
  // Player's choices and counters.
  double pallette = 0;
  double token_spr = 4;
  double vol_mus = 0.7;
  double vol_sfx = 0.7;
  double music = -1;
  double active = 1;
  double current_menu = 0;
  double times_loaded = 0;
  double games_played = 0;
  double max_level = 0;
  eng::NumberMap inventory;

  // Texts.
  std::vector<std::string> mess;

  // Display.
  double view_xorg = 0, view_yorg = 0;
  double token_size = 100;

  // Palette.
  eng::Colour c_background = eng::rgb(0x222328);
  eng::Colour c_foreground = eng::rgb(0xF3F1E2);
  eng::Colour c_scoreboard_b = eng::rgb(0xE65F2B);
  eng::Colour c_scoreboard_f = eng::rgb(0xF3F1E2);
  eng::Colour c_leaderboard_text = eng::rgb(0xFFFFE6);
  std::array<eng::Colour, 5> c_row{eng::rgb(0x4ECBDE), eng::rgb(0x15CE87), eng::rgb(0xFACD1E), eng::rgb(0x7A60B6),
                                   eng::rgb(0xFD5A48)};

  // Whether an ad banner is shown: the view's buttons lift clear of it (base/display.h).
  double banner = 0;

  // Every field but the colour rows and the score tables, which the state dump writes in their own forms.
  void dump_fields(nlohmann::json& out) const;
};

inline Globals& G(eng::World& w) { return w.state.get<Globals>(); }

// Every game kind builds on this: the world's globals and services at hand.
class Obj : public eng::Instance {
  ENG_KIND(obj, eng::Instance)
 public:
  Globals& g() const { return G(world()); }
  eng::Gfx& gfx() const { return world().gfx(); }
  // The view was refitted: kinds placed by the board layout move to their new places.
  virtual void relocate() {}

  // Keyboard and game pad: whether the focus ring may rest here now, and what Enter does there (the same as a
  // touch, sound and animation included).
  virtual bool focusable() const { return false; }
  virtual void press_by_key() {}
  // Reached with the arrow keys by where it lies (the playing field's tokens), not with Tab.
  virtual bool arrow_target() const { return false; }
  // A key the widget under the ring takes for itself (a list scrolled by the arrows); true when it did.
  virtual bool focus_key(eng::Key) { return false; }
  // Takes the ring as it appears, so that Enter answers it: a panel's own button, a dialog's safe answer. Fixed for
  // the instance's life (the ring asks once).
  virtual bool claims_focus() const { return false; }
  // A text field: with the ring on it, keys that type go into it instead of acting.
  virtual bool text_field() const { return false; }
  // Half the width and height the ring goes round, in pixels: the touch image's at its scale.
  virtual void focus_extent(double& half_w, double& half_h) const;
  // The point the ring goes round.
  virtual void focus_centre(double& cx, double& cy) const {
    cx = x;
    cy = y;
  }
};

// These globals as the state dump shows them (app/game_state.h adds every layer's own).
nlohmann::json dump_globals(const Globals& g);

// A number used as a condition is true when above 0.5.
inline bool truth(double v) { return v > 0.5; }

}  // namespace tx
