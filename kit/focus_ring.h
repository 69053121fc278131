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

 private:
  // Whether the ring may rest on it; while a dialog is open only on the dialog's buttons.
  static bool reachable(const Obj* o, bool dialog);
  void step_through(bool arrows, int dir);
  void move_toward(double dx, double dy);
};

}  // namespace tx
