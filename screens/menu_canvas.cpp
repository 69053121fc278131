// Canvas-held pictures of the menu pages: copying them back, turned about their centre.
#include "screens/menu_canvas.h"

#include <cmath>

namespace tx {

void CanvasCache::draw_centred(eng::Gfx& gr, double cx, double cy, double angle, double alpha) const {
  const double hw = w_ / 2.0, hh = h_ / 2.0;
  if (angle == 0) {
    gr.canvas_draw(id_, cx - hw, cy - hh, 1, 1, 0, alpha);
    return;
  }
  // The canvas turns about its top-left corner: put that corner where the turn brings the centre onto (cx, cy).
  const double t = angle * 3.14159265358979323846 / 180;
  const double left = cx - (std::cos(t) * hw + std::sin(t) * hh), top = cy - (-std::sin(t) * hw + std::cos(t) * hh);
  gr.canvas_draw(id_, left, top, 1, 1, angle, alpha);
}

void CanvasCache::release(eng::Gfx* gr) {
  if (gr && id_ >= 0) gr->canvas_free(id_);
  id_ = -1;
  w_ = h_ = 0;
  key_[0] = kNone;
}

}  // namespace tx
