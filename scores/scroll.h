// A rectangular area scrolled by dragging, with inertia, wheel steps and an optional draggable scroll bar.
#pragma once
#include "base/globals.h"

namespace tx {

// Keeps offsets only; its owner draws the content shifted by them. Position (x, y) is the top-left corner.
class scroll : public Obj {
  ENG_KIND(scroll, Obj)
 public:
  double width = 0, height = 0;  // the rest of the view right of and below the position, at creation
  double x_offset = 0, y_offset = 0;
  double max_x_scroll = 0, max_y_scroll = 0;
  double dragging = 0;
  double last_x = 0, last_y = 0;  // finger in display pixels
  double usemomentum = 1;
  double momentum = 0, momentum2 = 0;      // px per frame
  double scrolldir = 0, scrolldir2 = 0;    // 0 towards offset 0, 1 towards the largest offset
  double ctrl = 0;
  eng::Colour ctrl_col = eng::c_white;
  int bar = -1;  // the scroll_ctrl instance id

  void on_create() override;
  void on_step() override;
  void on_wheel(int steps) override;
  void on_destroy() override;
  void dump_fields(nlohmann::json& out) const override;
  bool inside(double px, double py) const { return px >= x && px <= x + width && py >= y && py <= y + height; }
};

class scroll_ctrl : public Obj {
  ENG_KIND(scroll_ctrl, Obj)
 public:
  int area = -1;  // the scroll instance id
  double thumb_w = 0, thumb_h = 0;
  double offset = 10;     // gap between the area and the bar line
  double size_sens = 80;  // touch strip beside the area that grabs the bar
  double thikness = 5;
  double held = 0;
  double origin_x = 0, origin_y = 0;
  double press_x_offset = 0, press_y_offset = 0;

  void on_step() override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;

 private:
  scroll* owner() const;
};

}  // namespace tx
