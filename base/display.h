// Fitting the view to the display, token size, the mobile test, the banner lift and the orientation watcher.
#pragma once
#include "base/globals.h"

namespace tx {

struct Bounds {
  double max_w, max_h, min_w, min_h;
};
constexpr Bounds kPortrait{886, 1400, 640, 960};
constexpr Bounds kLandscape{1400, 886, 960, 640};

// The view a display of this size is fitted to within the bounds; a computer's keeps the bounds' smallest shape.
eng::View fitted_view(double display_w, double display_h, bool handheld, const Bounds& b);
void configure_view(eng::World& w, const Bounds& b);
// A view held whatever the display does (a replay plays on the view it was recorded on), and let go again: the
// view fitted to the display as it is then.
void hold_view(eng::World& w, const eng::View& v);
void release_view(eng::World& w);
void adjust_size(eng::World& w);
// 1 where the view takes the display's shape (phones and tablets), else 0.
int mobile_device(eng::World& w);
void adjust_y_if_ads(eng::Instance& inst);
// The orientation code of the watcher (-16384 when there is none yet).
double orientation_code(eng::World& w);
// Every instance placed by the board layout goes to its place for the current view.
void relocate_all(eng::World& w);

class check_orientation : public Obj {
  ENG_KIND(check_orientation, Obj)
 public:
  double orientation = -16384;
  double change = 0;
  double skip = 0;
  double held = 0;  // 1 while the view is held (hold_view): no turn or resize refits it

  void on_create() override;
  void on_step() override;
  void on_scene_start() override;
  void on_key_release(eng::Key k) override;
  void dump_fields(nlohmann::json& out) const override;
};

}  // namespace tx
