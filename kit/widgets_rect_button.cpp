// Rectangular button with a title; it polls the pointer itself, so a drag off the button counts as a release.
#include <algorithm>

#include "engine/render/gfx.h"
#include "engine/core/world.h"
#include "kit/draw_primitives.h"
#include "kit/sound.h"
#include "kit/widgets.h"

namespace tx {

// Each step compares the held pointer with the button's box and turns a change into one
// on_button_pressed() or on_button_released() call, with pressed holding the last state. Drawing
// reads pressed to show the button raised or sunken. It also widens the button to fit its title,
// so the next step tests the wider box.
void g_mb::on_create() {
  g_reubicable::on_create();
  x_centered = 1;
  y_centered = 1;
  title_col = g().c_background;
  colour = g().c_row[0];
}

void g_mb::on_step() {
  place();
  // While input is locked, pressed keeps its value: a button that was down gets its release call
  // on the first unlocked step that finds the pointer up or outside.
  if (!truth(g().active) && !truth(always_active)) return;
  const eng::Pointer& p = world().pointer();
  const bool inside = p.held && p.x >= x - width / 2 && p.x <= x + width / 2 && p.y >= y - height / 2 &&
                      p.y <= y + height / 2;
  if (inside) {
    if (!truth(pressed)) {
      play_sfx(world(), sfx_click);
      on_button_pressed();
    }
    pressed = 1;
  } else {
    if (truth(pressed)) on_button_released();
    pressed = 0;
  }
}

void g_mb::on_draw() {
  eng::Gfx& gr = gfx();
  gr.set_font(title_fnt);
  if (!title.empty()) width = std::max(width, gr.text_width(title) + 50);
  // The image scale is counted from 400 by 100, so a button of 200 by 50 draws it at 0.5 both
  // ways.
  const double xs = width / 400, ys = height / 100;
  const bool down = truth(pressed);
  if (!down) {
    gr.image(swf_button, x + 5, y + 5, xs, ys, 0, colour, 1);
    gr.image(swf_button, x + 5, y + 5, xs, ys, 0, eng::c_black, 0.4);
  }
  // Pressed, the button sits where its shadow was: it looks pushed in.
  const double cx = down ? x + 5 : x, cy = down ? y + 5 : y;
  gr.image(swf_button, cx, cy, xs, ys, 0, colour, 1);
  if (ico >= 0) gr.image(ico, cx + ico_horizontal_offset, cy + ico_vertical_offset, 1, 1, 0, eng::c_white, 1);
  if (!title.empty()) {
    gr.set_halign(eng::HAlign::Center);
    gr.set_valign(eng::VAlign::Middle);
    draw_text_shadow(gr, cx, cy, title, 2, 2, title_col, g().c_foreground);
    gr.set_valign(eng::VAlign::Top);
  }
}

void g_mb::dump_fields(nlohmann::json& out) const {
  g_reubicable::dump_fields(out);
  ENG_DUMP(out, width, height, ico, ico_horizontal_offset, ico_vertical_offset, pressed, always_active, title,
           title_col, title_fnt, colour);
}

}  // namespace tx
