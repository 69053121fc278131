// A panel that spins in while shrinking to its natural size, drawn through an off-screen canvas it makes each frame.
#include <algorithm>
#include <cmath>

#include "engine/render/gfx.h"
#include "engine/core/world.h"
#include "kit/draw_primitives.h"
#include "kit/widgets.h"

namespace tx {

void rotating_frame::on_create() {
  frame::on_create();
  size = 6;
  alpha = 0.5;
  angle_inc = 30;
  size_inc = -0.2;
  alpha_inc = (1 - 0.5) / ((6 - 1) / 0.2);
  angle = -30 * 25;
}

void rotating_frame::on_step() {
  gfx().set_font(title_fnt);
  width = gfx().text_width(title) + 60;
  if (size > 1) {
    alpha = std::min(alpha + alpha_inc, 1.0);
    angle += angle_inc;
    while (angle < 0) angle += 360;
    while (angle >= 360) angle -= 360;
    size += size_inc;
    // 25 steps of 0.2 must land on 1 exactly, or a 26th step would shrink the panel below its size.
    if (std::fabs(size - 1) < kRoundingSlack) size = 1;
  }
  title_vert_adj = 5 + std::trunc(height / 2);
}

void rotating_frame::on_draw() {
  eng::Gfx& gr = gfx();
  const int cw = int(next_power_of_2(width)), ch = int(next_power_of_2(height));
  const int canvas = gr.canvas_create(cw, ch);
  if (!gr.canvas_exists(canvas)) return;
  gr.canvas_target(canvas);
  gr.canvas_clear(eng::c_black, 0);
  draw_frame(gr, 0, 0, width, height, colour1, colour2, 1, 1);
  if (!title.empty()) {
    gr.set_font(title_fnt);
    gr.set_halign(eng::HAlign::Center);
    gr.set_valign(eng::VAlign::Middle);
    draw_text_outline(gr, std::trunc(width / 2), title_vert_adj, title, title_col);
    gr.set_valign(eng::VAlign::Top);
  }
  if (ico >= 0) gr.image(ico, ico_horizontal_offset, ico_vertical_offset, 1, 1, 0, eng::c_white, 1);
  gr.canvas_reset_target();

  // The canvas turns about its top-left corner; place that corner so the panel's centre stays on (x, y).
  const double hx = size * width / 2, hy = size * height / 2, t = angle * M_PI / 180.0;
  const double cx = x - (std::cos(t) * hx + std::sin(t) * hy);
  const double cy = y - (-std::sin(t) * hx + std::cos(t) * hy);
  gr.canvas_draw(canvas, cx, cy, size, size, angle, alpha);
  gr.canvas_free(canvas);
  gr.set_alpha(1);
}

void rotating_frame::dump_fields(nlohmann::json& out) const {
  frame::dump_fields(out);
  ENG_DUMP(out, size, angle_inc, size_inc, alpha_inc, angle, ico, ico_horizontal_offset, ico_vertical_offset);
}

}  // namespace tx
