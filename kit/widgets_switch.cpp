// Two-state switch with a title on its left; it flips on every release, whatever the input lock says.
#include "engine/render/gfx.h"
#include "engine/core/world.h"
#include "kit/draw_primitives.h"
#include "kit/sound.h"
#include "kit/widgets.h"

namespace tx {

namespace {
// The picture depends on status alone: a release flips it, each step copies it into the sprite,
// and drawing looks it up again, so a change shows at the next draw. The image is drawn twice, the
// first copy shifted by 2 as a shadow. A switch without a title stops there.
int image_for(double status) { return truth(status) ? swf_switch_on : swf_switch_off; }
}  // namespace

void g_sw::on_create() {
  g_reubicable::on_create();
  sprite = image_for(status);
  image_xscale = image_yscale = size;
}

void g_sw::on_step() {
  place();
  sprite = image_for(status);
  image_xscale = image_yscale = size;
}

void g_sw::on_release(double, double) {
  play_sfx(world(), sfx_click);
  status = truth(status) ? 0 : 1;
}

void g_sw::on_draw() {
  eng::Gfx& gr = gfx();
  const int img = image_for(status);
  gr.image(img, x + 2, y + 2, 1, 1, 0, g().c_row[3], 1);
  gr.image(img, x, y, 1, 1, 0, g().c_row[2], 1);
  if (title.empty()) return;
  const eng::ImageDesc* d = gr.image_desc(img);
  // With no image description the title ends at x; with an image 100 wide and size 1 it ends at x
  // - 80.
  const double image_w = d ? d->width : 0;
  gr.set_font(t_font);
  gr.set_halign(eng::HAlign::Right);
  gr.set_valign(eng::VAlign::Middle);
  draw_text_shadow(gr, x - 0.8 * image_w * size, y, title, 2, 2, eng::c_white, eng::rgb(0x808080));
  gr.set_halign(eng::HAlign::Center);
  gr.set_valign(eng::VAlign::Top);
}

void g_sw::dump_fields(nlohmann::json& out) const {
  g_reubicable::dump_fields(out);
  ENG_DUMP(out, status, size, title, t_font);
}

}  // namespace tx
