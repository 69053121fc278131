// Panel with a title band, a title and a text, fading in when made and out (then gone) when asked to.
#include <cmath>

#include "engine/render/gfx.h"
#include "engine/core/world.h"
#include "kit/draw_primitives.h"
#include "kit/text_utils.h"
#include "base/limit_var.h"
#include "kit/widgets.h"

namespace tx {

// Each step places the panel and moves alpha_mult by alpha_var; drawing then uses alpha_mult for
// the box, the title and the text. alpha_var is both speed and direction: it drops to 0 once the
// panel is fully shown, and a negative value set later starts the fade that ends in destroy().
// Drawing may widen the panel, which makes the wrapped title stale.
void frame::on_create() {
  g_reubicable::on_create();
  colour1 = g().c_scoreboard_b;
  colour2 = g().c_scoreboard_f;
}

void frame::on_step() {
  place();
  step_fade();
}

void frame::step_fade() {
  alpha_mult = limit_var(alpha_mult + alpha_var, 1, 0);
  // Repeated fractions can stop a hair short of either end, and the exact comparisons below need a
  // true 0 or 1.
  if (alpha_mult < kRoundingSlack) alpha_mult = 0;
  if (alpha_mult > 1 - kRoundingSlack) alpha_mult = 1;
  if (alpha_mult == 0) {
    destroy();
    return;
  }
  if (alpha_mult == 1) alpha_var = 0;
}

// Wraps again only when width, font or title has changed since the last wrap. The font is set only
// then, so the caller sets it again before drawing.
const std::string& frame::wrapped_title() {
  if (wrap_width_ != width || wrap_font_ != title_fnt || wrap_src_ != title) {
    wrap_src_ = title;
    wrap_width_ = width;
    wrap_font_ = title_fnt;
    gfx().set_font(title_fnt);
    string_width_wrap(gfx(), title, width, wrap_out_);
  }
  return wrap_out_;
}

void frame::on_draw() { draw_frame_body(); }

void frame::draw_frame_body() {
  eng::Gfx& gr = gfx();
  gr.set_font(title_fnt);
  if (!title.empty()) {
    const double tw = gr.text_width(title);
    // A title 300 wide in a panel of 320 makes it 350; done before wrapped_title(), so the wrap
    // uses the new width.
    if (tw > width - 50) width = tw + 50;  // never shrinks back
  }
  const double left = x - std::trunc(width / 2), top = y - std::trunc(height / 2);
  draw_frame(gr, left, top, width, height, colour1, colour2, alpha, alpha_mult);

  double text_top = top + 25;
  if (!title.empty()) {
    const std::string& t = wrapped_title();
    gr.set_font(title_fnt);
    gr.set_halign(eng::HAlign::Center);
    gr.set_valign(eng::VAlign::Middle);
    gr.set_alpha(alpha_mult);
    draw_text_shadow(gr, x, top + title_vert_adj, t, 2, 2, title_col, eng::rgb(0xC0C0C0));
    text_top += gr.text_height(t);
  }
  if (!q_text.empty()) {
    gr.set_font(q_font);
    gr.set_halign(eng::HAlign::Center);
    gr.set_valign(eng::VAlign::Top);
    gr.set_alpha(alpha_mult);
    draw_text_outline(gr, x, text_top, q_text, q_color, width - 22, 15);
  }
  gr.set_alpha(1);
  gr.set_halign(eng::HAlign::Center);
  gr.set_valign(eng::VAlign::Top);
}

void frame::dump_fields(nlohmann::json& out) const {
  g_reubicable::dump_fields(out);
  ENG_DUMP(out, title, title_col, title_fnt, title_vert_adj, width, height, alpha, colour1, colour2, alpha_mult,
           alpha_var, q_text, q_font, q_color);
}

}  // namespace tx
