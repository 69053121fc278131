// The mode wheel of the main page: dragged round by the player, it snaps to one of four sectors, one per game mode.
#pragma once
#include "base/globals.h"
#include "screens/menu_canvas.h"

namespace tx {

// The smallest signed turn, in whole degrees rounded down, from the direction of (lx, ly) to that of (px, py),
// both seen from (cx, cy); counterclockwise on screen is positive.
double wheel_drag_turn(double cx, double cy, double px, double py, double lx, double ly);
// The rest angle a wheel at this angle settles into: the nearest multiple of 90, half way going up.
double wheel_snap_target(double angle);
// The game mode shown in the window at this angle.
double wheel_mode(double angle);

class selector : public Obj {
  ENG_KIND(selector, Obj)
 public:
  double sector = 90;  // degrees per mode
  double angle = 0;
  double moving = 0;  // 1 while dragged
  double last_x = 0, last_y = 0;
  double key_turn = 0;  // degrees the arrow keys still ask for (desktop)
  // Px from the centre to the wheel's outermost drawing (the covers' edge), which holds the modes' names.
  static constexpr double kRim = 250;

  void on_create() override;
  void on_press(double px, double py) override;
  void on_global_release(double px, double py) override;
  void on_key_press(eng::Key k) override;
  void on_step() override;
  void on_draw() override;
  void on_destroy() override;
  ~selector() override;
  void dump_fields(nlohmann::json& out) const override;

 private:
  // Turned images are costly to draw, so the wheel is kept in canvases: the disc (sectors and names, unturned),
  // the fixed covers with the centre, and the two composed at the angle the wheel rests at.
  void draw_straight();
  void release_canvases();
  CanvasCache disc_, covers_, rest_;
  double drawn_angle_ = -1e9;  // the angle of the previous draw: unchanged means at rest
};

}  // namespace tx
