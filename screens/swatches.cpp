// Swatch rows: a touch on an unselected swatch selects it alone in its row, applies its choice and saves it.
#include "screens/swatches.h"

#include "engine/render/gfx.h"
#include "engine/core/world.h"
#include "kit/draw_primitives.h"
#include "kit/sound.h"
#include "kit/text_utils.h"
#include "base/messages.h"
#include "base/palette.h"
#include "base/settings_store.h"
#include "puzzle/state.h"

namespace tx {

namespace {
// Runs the settings rows on one shared base. Creation numbers a swatch by how many of its kind
// exist and marks it if it matches the current setting; a release moves the mark, then calls the
// kind's choose(), which updates the global and saves it. Pictures go through a keyed canvas, so
// unchanged swatches are not painted again. The rows meet in the globals: the look picked in the
// token row is the shape the target row draws and is touched by.
constexpr double kLabelGap = 80;  // px between the label's right end and the first swatch
const eng::Colour kGrey = eng::rgb(0x808080);
const eng::Colour kBlue = eng::rgb(0x0000FF);
}  // namespace

void Swatch::on_step() {
  place();
  sprite = touch_image();
  image_xscale = image_yscale = size;
}

void Swatch::on_release(double, double) {
  // A second touch on the selected swatch neither clicks nor saves, nor restarts the page in the
  // palette row.
  if (truth(selected)) return;
  const eng::KindInfo& mine = kind();
  // The walk reaches the other rows too, so the kind's address confines the clearing to this one.
  // It visits this swatch as well, hence selected is set only afterwards.
  world().each<Swatch>([&](Swatch* s) {
    if (&s->kind() == &mine) s->selected = 0;
  });
  selected = 1;
  play_sfx(world(), sfx_click);
  choose();
}

void Swatch::draw_label(Msg message, double wrap_width) {
  if (my_number != 1) return;
  eng::Gfx& gr = gfx();
  gr.set_font(t_font);
  if (!label_ready_) {
    // Wrapped once: the label's text and font do not change while the page shows.
    label_ = wrap_width > 0 ? string_width_wrap(gr, msg(world(), message), wrap_width) : msg(world(), message);
    label_ready_ = true;
  }
  gr.set_halign(eng::HAlign::Right);
  gr.set_valign(eng::VAlign::Middle);
  draw_text_shadow(gr, x - kLabelGap, y, label_, 2, 2, eng::c_white, kGrey);
  gr.set_halign(eng::HAlign::Center);
  gr.set_valign(eng::VAlign::Top);
}

void Swatch::draw_token(int image, double number) {
  const bool sel = truth(selected);
  // Token colour and background are both in the key, so a palette change repaints even if number
  // and selection stay the same.
  const CanvasCache::Key key{double(sel), double(image), number, colour_key(colour), colour_key(g().c_background), 0};
  draw_cached(key, [&](double cx, double cy) {
    eng::Gfx& gr = gfx();
    // At size 0.8 this halo is drawn at 0.96 and the token at 0.8; the blue cover below stays at
    // scale 1 whatever the size.
    if (sel) gr.image(image, cx, cy, 1.2 * size, 1.2 * size, 0, eng::c_white, 0.4);
    gr.image(image, cx, cy, size, size, 0, colour, 1);
    gr.set_font(fnt_lobster);
    gr.set_valign(eng::VAlign::Middle);
    draw_text_shadow(gr, cx, cy, number, 1, 1, sel ? eng::c_white : eng::c_black, sel ? eng::c_black : eng::c_white,
                     size);
    gr.set_valign(eng::VAlign::Top);
    if (sel) gr.image(image, cx, cy, 1, 1, 0, kBlue, 0.4);
  });
}

void Swatch::on_destroy() { picture_.release(world().services().gfx); }

// Dropped by a scene change the removal handler does not run; the canvas must go all the same.
Swatch::~Swatch() { picture_.release(world().services().gfx); }

void Swatch::dump_fields(nlohmann::json& out) const {
  g_reubicable::dump_fields(out);
  ENG_DUMP(out, my_number, selected, size, colour, t_font);
}

int msw_token::image() const {
  static constexpr int kLooks[3] = {swf_token, swf_circle, swf_square};
  const int n = int(my_number);
  // A number outside 1 to 3 falls back to the first look instead of reading past the array.
  return kLooks[n >= 1 && n <= 3 ? n - 1 : 0];
}

void msw_token::on_create() {
  g_reubicable::on_create();
  // The count includes this swatch, so the first gets 1. Removing one before the row is complete
  // would repeat a number.
  my_number = world().count<msw_token>();
  colour = g().c_row[0];
  selected = image() == int(g().token_spr) ? 1 : 0;
}

void msw_token::choose() {
  g().token_spr = save_setting(world(), "SETTINGS", "token", double(image()));
}

void msw_token::on_draw() {
  draw_token(image(), puzzle::state(world()).value_to_reach);
  draw_label(Msg::tokens, -1);
}

void msw_value::on_create() {
  g_reubicable::on_create();
  my_number = world().count<msw_value>();
  colour = g().c_row[1];
  // The three swatches stand for 11, 12 and 13; with another target none is selected.
  selected = 10 + my_number == puzzle::state(world()).value_to_reach ? 1 : 0;
}

void msw_value::choose() {
  puzzle::state(world()).value_to_reach = save_setting(world(), "SETTINGS", "value", 10 + my_number);
}

void msw_value::on_draw() {
  draw_token(int(g().token_spr), 10 + my_number);
  draw_label(Msg::target_sum, 150);
}

void msw_pal::on_create() {
  g_reubicable::on_create();
  my_number = world().count<msw_pal>();
  // Palettes count from 0, so swatch 1 stands for palette 0.
  selected = my_number - 1 == g().pallette ? 1 : 0;
}

void msw_pal::choose() {
  eng::World& w = world();
  Globals& gl = g();
  gl.pallette = my_number - 1;
  setup_colours(gl, gl.pallette);
  save_setting(w, "SETTINGS", "pallette", gl.pallette);
  activate_pallette(w);
  // The page is built again in the new colours.
  w.restart_scene();
}

void msw_pal::on_draw() {
  Globals& gl = g();
  const bool sel = truth(selected);
  // The sectors and both covers' colours come from palette my_number - 1, so the number stands for
  // them in the key.
  const CanvasCache::Key key{double(sel), my_number, colour_key(gl.c_background), 0, 0, 0};
  draw_cached(key, [&](double cx, double cy) {
    eng::Gfx& gr = gfx();
    gr.image(swf_circle, cx, cy, 1.1 * size, 1.1 * size, 0, eng::c_white, 1);
    // Drawn in its own palette's colours, then the player's palette is put back.
    setup_colours(gl, my_number - 1);
    gr.image(swf_circle, cx, cy, size, size, 0, gl.c_background, 1);
    for (int i = 0; i < 5; ++i) {
      gr.set_colour(gl.c_row[size_t(i)]);
      draw_circle_part(gr, cx, cy, 40 * size, 72, 72 * i, false);
    }
    // Must stay ahead of the restore below: c_foreground here is still the swatch's own palette's.
    if (sel) gr.image(swf_circle, cx, cy, 1.2 * size, 1.2 * size, 0, gl.c_foreground, 0.5);
    setup_colours(gl, gl.pallette);
  });
  draw_label(Msg::colours, -1);
}

}  // namespace tx
