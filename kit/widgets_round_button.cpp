// Round buttons (an icon in a ring, the 20-frame press animation and the `ended` handshake) and their pulses.
#include <algorithm>

#include "engine/render/gfx.h"
#include "engine/core/world.h"
#include "kit/sound.h"
#include "base/display.h"
#include "kit/widgets.h"

namespace tx {

// A release calls press(), which refuses an inactive or locked-out button, and otherwise plays the
// click, clears the shared input flag g().active and starts the animation. step_animation() then
// grows and fades the button, sets ended for its owner and unlocks input. A pulse has no such
// handshake: it grows, fades and destroys itself.
void g_rb::on_create() {
  g_reubicable::on_create();
  colour = g().c_foreground;
  sprite = swf_ring;
  image_xscale = image_yscale = size_base;
}

void g_rb::on_step() {
  place();
  image_xscale = image_yscale = size_base;
  step_animation();
}

void g_rb::on_release(double, double) { press(); }

bool g_rb::press() {
  if (!truth(active)) return false;
  if (!truth(g().active) && !truth(always_active)) return false;
  play_sfx(world(), sfx_click);
  start_animation(true);
  return true;
}

void g_rb::start_animation(bool lock_input) {
  activated = 1;
  if (lock_input) g().active = 0;
}

void g_rb::step_animation() {
  if (!truth(activated)) return;
  depth = kDepthPressed;
  size += 1;
  // From 0, twenty steps of 0.05 fill the veil; the snap below keeps a sum just under 1 from
  // costing another step with input still locked.
  alpha_veil = std::min(alpha_veil + 0.05, 1.0);
  if (alpha_veil > 1 - kRoundingSlack) alpha_veil = 1;
  if (alpha_veil == 1) {
    ended = 1;
    activated = 0;
    // Input is unlocked here whichever way the animation was started. ended stays 1, as
    // step_animation() does not clear it.
    g().active = 1;
    depth = old_depth;
    size = 1;
    alpha_veil = 0;
  }
}

void g_rb::on_draw() {
  // The lift moves the button itself, so the next frame's touch test sees the lifted place.
  if (world().scene_name() != "rm_playground" && !lift_exempt()) adjust_y_if_ads(*this);
  // place() works y out afresh each step, so the lift made above does not pile up from frame to
  // frame.
  draw_button();
}

void g_rb::draw_button() {
  eng::Gfx& gr = gfx();
  if (truth(fade) && alpha_veil > 0) {
    const eng::View& v = world().view;
    gr.set_colour(g().c_background);
    gr.set_alpha(alpha_veil);
    gr.rect(v.x, v.y, v.x + v.w, v.y + v.h);
    gr.set_alpha(1);
  }
  double a = 1 - alpha_veil;
  if (!truth(active)) a /= 3;
  const double s = size * size_base;
  gr.image(swf_ring, x, y, s, s, 0, colour, a * alpha_base);
  gr.image(icon, x, y, s * icon_size, s * icon_size, image_angle, colour, a * alpha_base);
  // A copy at rest size stays in place while the first one grows away; at size 1 the ring would
  // just be drawn twice.
  if (truth(always_draw_original) && size > 1) {
    gr.image(swf_ring, x, y, size_base, size_base, 0, colour, alpha_base);
    gr.image(icon, x, y, size_base * 0.5, size_base * 0.5, image_angle, colour, alpha_base);
  }
}

void g_rb::dump_fields(nlohmann::json& out) const {
  g_reubicable::dump_fields(out);
  ENG_DUMP(out, icon, icon_size, colour, active, always_active, always_draw_original, activated, ended, size,
           size_base, alpha_base, alpha_veil, old_depth, fade);
}

// From size 1, ten steps of 0.1 reach the end at 2; on the way, size 1.5 is drawn at opacity 0.5.
void rb_pulse::on_step() {
  place();
  size += 0.1;
  if (size > 2 - kRoundingSlack) destroy();
}

void rb_pulse::on_draw() {
  adjust_y_if_ads(*this);
  const double a = std::max(0.0, 2 - size);
  gfx().image(swf_ring, x, y, size, size, 0, colour, a);
  gfx().image(icon, x, y, size / 2, size / 2, 0, colour, a);
}

void rb_pulse::dump_fields(nlohmann::json& out) const {
  g_reubicable::dump_fields(out);
  ENG_DUMP(out, icon, colour, size);
}

}  // namespace tx
