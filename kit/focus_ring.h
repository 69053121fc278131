// The keyboard and game-pad focus: a ring that Tab and the arrow keys move over the page's widgets, and Enter
// presses what it rests on.
#pragma once
#include <vector>

#include "base/globals.h"

namespace tx {

class focus_ring : public Obj {
  ENG_KIND(focus_ring, Obj)
 public:
  int focused = -1;    // id of the instance the ring rests on, -1: none
  double shown = 0;    // 1 once a key moved it; a touch hides it again
  double pulse = 0;    // frames, for the ring's slow breathing
  int settle = 0;      // frames until a new scene's widgets are placed
  int claimed = -1;    // the last widget that claimed the ring
  int resume = -1;     // where the ring was when it was claimed, to go back to when the claimant goes

  void on_create() override;
  void on_step() override;
  void on_key_press(eng::Key k) override;
  void on_scene_start() override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;

  // What Tab (false) or the arrows (true) can reach now, in reading order: top to bottom, then left to right.
  // While a dialog is open only its buttons.
  std::vector<Obj*> targets(bool arrows) const;
  Obj* current() const;
  // The ring's place round a widget: its centre and half extent, the gap, band width and breathing it is drawn
  // with there, narrowed near the view's edges so that it stays whole.
  void band(const Obj& o, double& cx, double& cy, double& hw, double& hh, double& gap, double& width,
            double& breath) const;

 private:
  // Whether the ring may rest on it; while a dialog is open only on the dialog's buttons.
  static bool reachable(const Obj* o, bool dialog);
  // The newest reachable widget that claims the ring, if it has not had it yet.
  Obj* new_claimant() const;
  Obj* nearest_arrow_target(double x, double y) const;
  void step_through(bool arrows, int dir);
  void move_toward(double dx, double dy);
  // Where the ring last rested, for finding the token nearest to one that went.
  double last_x_ = 0, last_y_ = 0;
  bool last_arrow_ = false;
  int last_focused_ = -1;
  int seek_ = 0, wait_ = 0;
  const eng::KindInfo* resume_kind_ = nullptr;
  // The widgets that claim the ring, in creation order, as of the world's list version: asked each frame.
  mutable std::vector<Obj*> claimants_;
  mutable long long claimants_of_ = -1;
};

}  // namespace tx
