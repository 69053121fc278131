// Scroll area: finger drags in display pixels, inertia at half the last movement slowing by 1 px a frame, a bar.
#include "scores/scroll.h"

#include <algorithm>
#include <cmath>

#include "engine/render/gfx.h"
#include "engine/core/world.h"
#include "base/limit_var.h"

namespace tx {

namespace {

// The area turns drags, inertia and wheel steps into two offsets kept between 0 and their maxima,
// and a separate scroll_ctrl shows and changes the same offsets. The two objects know each other
// by instance id: the area creates the bar in its first unlocked step with ctrl set, moves it
// along and destroys it at its own end. A drag works on the change in display pixels since the
// last frame, whereas the bar works on the distance from where it was grabbed.
constexpr double kWheelStep = 25;

// Moves an offset by its inertia; zero speed once an end is reached, then one pixel per frame less.
void coast(double& offset, double& speed, double dir, double max) {
  if (speed <= 0) return;
  if (dir < 0.5) {
    offset -= speed;
    if (offset <= 0) {
      offset = 0;
      speed = 0;
    }
  } else {
    offset += speed;
    if (offset >= max) {
      offset = max;
      speed = 0;
    }
  }
  // The lower bound also keeps a speed just zeroed at an end from becoming -1.
  speed = std::max(0.0, speed - 1);
}

}  // namespace

void scroll::on_create() {
  const eng::View& v = world().view;
  // An area at x 60 in a view from 0 to 720 gets width 660; a position beyond the edge gives 0,
  // not a negative size.
  width = std::max(0.0, v.x + v.w - x);
  height = std::max(0.0, v.y + v.h - y);
}

void scroll::on_step() {
  eng::World& w = world();
  // Locked input freezes drag and inertia alike; both resume from the stored values.
  if (!truth(g().active)) return;
  if (truth(ctrl) && bar < 0) {
    auto* b = w.create<scroll_ctrl>(x, y);
    b->area = id();
    bar = b->id();
  }
  if (eng::Instance* b = w.find(bar)) {
    b->x = x;
    b->y = y;
  }
  const eng::Pointer& p = w.pointer();
  if (truth(dragging)) {
    if (p.held && inside(p.x, p.y)) {
      const double dx = p.display_x - last_x, dy = p.display_y - last_y;
      // Subtracted because content follows the finger: moving right or down lowers the offset.
      x_offset = limit_var(x_offset - dx, max_x_scroll, 0);
      y_offset = limit_var(y_offset - dy, max_y_scroll, 0);
      // Overwritten on each dragged frame, so the last one counts. A last movement of 30 pixels up
      // gives speed 15 towards the maximum, and coasting adds 15 + 14 + ... + 1 = 120 pixels if no
      // end comes first.
      if (truth(usemomentum)) {
        // Half-pixel speeds round away from zero.
        momentum = std::round(std::fabs(dx / 2));
        momentum2 = std::round(std::fabs(dy / 2));
        scrolldir = dx > 0 ? 0 : 1;
        scrolldir2 = dy > 0 ? 0 : 1;
      }
      last_x = p.display_x;
      last_y = p.display_y;
    }
    if (p.released) {
      dragging = 0;
      last_x = last_y = 0;
    }
  }
  // Runs in the frame the finger lifts as well, so the inertia carries on without a one-frame stop.
  if (!truth(dragging)) {
    if (p.pressed && p.held && inside(p.x, p.y)) {
      dragging = 1;
      last_x = p.display_x;
      last_y = p.display_y;
    } else if (truth(usemomentum)) {
      coast(x_offset, momentum, scrolldir, max_x_scroll);
      coast(y_offset, momentum2, scrolldir2, max_y_scroll);
    }
  }
  if (x_offset < 0) x_offset = 0;
  if (y_offset < 0) y_offset = 0;
}

void scroll::on_wheel(int steps) {
  // Each step is clamped by itself: with a maximum of 40, two steps from 0 go to 25, then 40.
  for (int i = 0; i < std::abs(steps); ++i)
    y_offset = steps > 0 ? std::min(y_offset + kWheelStep, max_y_scroll) : std::max(y_offset - kWheelStep, 0.0);
}

void scroll::on_destroy() {
  if (eng::Instance* b = world().find(bar)) b->destroy();
  bar = -1;
}

void scroll::dump_fields(nlohmann::json& out) const {
  ENG_DUMP(out, x, y, width, height, x_offset, y_offset, max_x_scroll, max_y_scroll, dragging, last_x, last_y,
           usemomentum, momentum, momentum2, scrolldir, scrolldir2, ctrl, ctrl_col, bar);
}

scroll* scroll_ctrl::owner() const {
  eng::Instance* a = world().find(area);
  return a && a->is<scroll>() ? static_cast<scroll*>(a) : nullptr;
}

// The bar reacts even while input is locked: it reads the pointer itself.
void scroll_ctrl::on_step() {
  scroll* a = owner();
  if (!a) return;
  const double w = a->width, h = a->height;
  // The thumb takes the share of the track that the area takes of the content: height 400 and
  // maximum 1200 give 160000 / 1600 = 100, a quarter. Zero means there is nothing to scroll that
  // way.
  thumb_h = a->max_y_scroll != 0 ? h * h / (a->max_y_scroll + h) : 0;
  thumb_w = a->max_x_scroll != 0 ? w * w / (a->max_x_scroll + w) : 0;
  const double vx1 = a->x + w, vx2 = vx1 + size_sens, vy1 = a->y, vy2 = a->y + h;
  const double hx1 = a->x, hx2 = a->x + w, hy1 = a->y + h, hy2 = hy1 + size_sens;
  const eng::Pointer& p = world().pointer();
  if (p.held && (thumb_w > 0 || thumb_h > 0)) {
    // A hold outside both strips clears held again below, so the starting point is taken afresh
    // each frame until the pointer enters one.
    if (!truth(held)) {
      held = 1;
      origin_x = p.x;
      origin_y = p.y;
      press_x_offset = a->x_offset;
      press_y_offset = a->y_offset;
    }
    const bool in_v_cols = p.x >= vx1 && p.x <= vx2, in_h_rows = p.y >= hy1 && p.y <= hy2;
    // Inside the vertical bar's strip the horizontal origin follows the pointer, so dragging that
    // bar leaves x_offset at its value from the grab; the next line does the same for the other
    // axis.
    if (in_v_cols) origin_x = p.x;
    if (in_h_rows) origin_y = p.y;
    const bool in_v = in_v_cols && p.y >= vy1 && p.y <= vy2 && a->max_y_scroll != 0;
    const bool in_h = in_h_rows && p.x >= hx1 && p.x <= hx2 && a->max_x_scroll != 0;
    if (!in_v && !in_h) held = 0;
  } else {
    held = 0;
  }
  if (!truth(held)) return;
  // The pointer's way is scaled from the thumb's free travel to the offset's range: 300 pixels of
  // travel for 1200 of offset make 10 pixels count as 40. The test avoids dividing by zero.
  if (h - thumb_h > 0)
    a->y_offset = limit_var(press_y_offset - (origin_y - p.y) * a->max_y_scroll / (h - thumb_h), a->max_y_scroll, 0);
  if (w - thumb_w > 0)
    a->x_offset = limit_var(press_x_offset - (origin_x - p.x) * a->max_x_scroll / (w - thumb_w), a->max_x_scroll, 0);
}

void scroll_ctrl::on_draw() {
  const scroll* a = owner();
  if (!a) return;
  eng::Gfx& gr = gfx();
  gr.set_colour(a->ctrl_col);
  if (thumb_h > 0 && a->max_y_scroll != 0) {
    const double lx = a->x + a->width + offset;
    gr.line(lx, a->y, lx, a->y + a->height);
    // The inverse of the drag's scaling: offset 600 of 1200 with 300 pixels of travel puts the
    // thumb 150 below the top.
    const double top = a->y + a->y_offset * (a->height - thumb_h) / a->max_y_scroll;
    gr.rect(lx - thikness / 2, top, lx + thikness / 2, top + thumb_h);
  }
  if (thumb_w > 0 && a->max_x_scroll != 0) {
    const double ly = a->y + a->height + offset;
    gr.line(a->x, ly, a->x + a->width, ly);
    const double left = a->x + a->x_offset * (a->width - thumb_w) / a->max_x_scroll;
    gr.rect(left, ly - thikness / 2, left + thumb_w, ly + thikness / 2);
  }
}

void scroll_ctrl::dump_fields(nlohmann::json& out) const {
  ENG_DUMP(out, area, x, y, thumb_w, thumb_h, offset, size_sens, thikness, held, origin_x, origin_y, press_x_offset,
           press_y_offset);
}

}  // namespace tx
