// How-to pages: a heading, a text from the catalogue and, on the first two pages, a small illustration.
#include "screens/howto.h"

#include "engine/platform/device.h"
#include "engine/render/gfx.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "kit/draw_primitives.h"
#include "kit/text_utils.h"
#include "base/display.h"
#include "base/limit_var.h"
#include "base/messages.h"
#include "puzzle/state.h"
#include "screens/state.h"

namespace tx {

namespace {
// The page number lives in the screens' state: the two arrows change it, and howto reads it
// whenever it draws, so neither side calls the other. Drawing first brings the wrapped text up to
// date, which costs work only when page, width or target changed, then adds the picture for pages
// 0 and 1. The arrows take the last page from the howto instance, or 8 if there is none.
double max_page_of(eng::World& w) {
  const howto* h = w.first<howto>();
  return h ? h->max_page : 8;
}
}  // namespace

void howto::on_create() {
  g_reubicable::on_create();
  eng::World& w = world();
  const Globals& gl = g();
  const puzzle::State& ps = puzzle::state(world());
  // Chosen once, so the picture stays the same from frame to frame. The second token shows
  // value_to_reach - value, which this upper bound keeps at 4 or more: for a target of 10, value
  // is at most 6. The target must be at least 5 for the range to hold a number.
  value = w.random().whole(1, int(ps.value_to_reach) - 4);
  col1 = gl.c_row[size_t(w.random().whole(0, 4))];
  col2 = gl.c_row[size_t(w.random().whole(0, 4))];
  x_centered = 1;
  y_centered = 1;
  y_offset = -125;
}

void howto::refresh_text() {
  eng::World& w = world();
  const screens::State& sc = screens::state(world());
  const puzzle::State& ps = puzzle::state(world());
  const double width = w.view.w - 50;
  // Wrapping is skipped while these three are unchanged; anything else the text comes to depend on
  // must join this test.
  if (text_page_ == sc.page && text_width_ == width && text_target_ == ps.value_to_reach) return;
  text_page_ = sc.page;
  text_width_ = width;
  text_target_ = ps.value_to_reach;
  const int p = int(sc.page);
  if (p == 0) {
    char buf[32];
    scratch_ = msg(w, Msg::howto_first_text);
    scratch_ += ' ';
    scratch_ += number_text(ps.value_to_reach, buf);
    scratch_ += '.';
    // "Tap" alone leaves a player at a keyboard guessing how to choose tokens.
    if (w.device().caps.key_controls) {
      scratch_ += ' ';
      scratch_ += msg(w, Msg::howto_keys);
    }
  } else if (p <= 3) {
    // Pages 1 to 3 rely on their messages following howto_first_text directly in the catalogue.
    scratch_ = msg(w, Msg::howto_first_text + p);
  } else {
    // Page 4 takes first_mode_text itself and page 8 the fourth message after it, so their order
    // in the catalogue matters.
    scratch_ = msg(w, Msg::first_mode_text + (p - 4));  // the mode pages, then the maker's thanks
  }
  // Set before wrapping, and the same font as on_draw uses, so the line breaks fit the text as
  // drawn.
  gfx().set_font(font);
  string_width_wrap(gfx(), scratch_, width, text_);
  if (p == int(max_page)) {
    version_ = msg(w, Msg::version_licence);
    // Replaces the two characters of the placeholder; a message without it is shown as it stands.
    if (const size_t at = version_.find("%1"); at != std::string::npos) version_.replace(at, 2, TOLLIX_VERSION);
  } else {
    version_.clear();
  }
}

void howto::on_draw() {
  eng::World& w = world();
  eng::Gfx& gr = gfx();
  const Globals& gl = g();
  const screens::State& sc = screens::state(world());
  const puzzle::State& ps = puzzle::state(world());
  const int p = int(sc.page);
  const double code = orientation_code(w);
  double xx = x, yy = y;
  if (code == 0 || code == 2) yy += 100;
  // Adds to the shift above: page 2 with orientation code 0 sits 175 lower than y.
  if (p >= 2) yy += 75;

  gr.set_halign(eng::HAlign::Center);
  gr.set_valign(eng::VAlign::Middle);
  if (p < 8) {
    gr.set_font(fnt_lobster);
    draw_text_shadow(gr, xx, w.view.y + 175, msg(w, p <= 3 ? Msg::how_to_play : Msg::game_modes), 2, 2, gl.c_foreground,
                     gl.c_scoreboard_b);
  }
  refresh_text();
  // Set again because the heading changed the font and refresh_text may have returned early.
  gr.set_font(font);
  draw_text_shadow(gr, xx, yy, text_, 2, 2, gl.c_foreground, gl.c_row[1]);
  if (!version_.empty()) {
    gr.set_font(fnt_list);
    draw_text_shadow(gr, xx, w.view.y + w.view.h - 190, version_, 1, 1, gl.c_foreground, gl.c_scoreboard_b);
  }

  const int look = int(gl.token_spr);
  if (p == 0) {
    gr.image(look, xx - 100, yy + 200, 1, 1, 0, col1, 1);
    gr.image(look, xx + 100, yy + 200, 1, 1, 0, col2, 1);
    gr.set_font(fnt_lobster);
    draw_text_shadow(gr, xx - 100, yy + 200, value, 1, 1, eng::c_black, eng::c_white);
    // The pair adds up to the target: 3 on the left and 7 on the right for 10.
    draw_text_shadow(gr, xx + 100, yy + 200, ps.value_to_reach - value, 1, 1, eng::c_black, eng::c_white);
  } else if (p == 1) {
    // The draw token as the playing field shows it.
    gr.image(look, xx, yy + 200, 1, 1, 0, gl.c_foreground, 1);
    // The smaller disc in the background colour leaves only a rim of the first one.
    gr.image(look, xx, yy + 200, 0.8, 0.8, 0, gl.c_background, 1);
    gr.set_font(fnt_coolvetica);
    gr.set_colour(gl.c_foreground);
    gr.text(xx, yy + 200, "+");
  }
  gr.set_valign(eng::VAlign::Top);
}

void howto::dump_fields(nlohmann::json& out) const {
  g_reubicable::dump_fields(out);
  ENG_DUMP(out, max_page, font, value, col1, col2);
}

void howto_pagenext::on_create() {
  g_rb::on_create();
  icon = swf_arrow;
}

void howto_pagenext::on_step() {
  g_rb::on_step();
  screens::State& sc = screens::state(world());
  const double last = max_page_of(world());
  if (truth(ended)) {
    sc.page = limit_var(sc.page + 1, last, 0);
    ended = 0;
  }
  // Worked out after the page change and on every step, so the arrow goes inactive in the step
  // that reaches the last page and comes back once the other arrow leaves it.
  active = sc.page == last ? 0 : 1;
}

void howto_pageback::on_create() {
  g_rb::on_create();
  icon = swf_arrow;
  image_angle = 180;  // the next-page arrow turned round
}

void howto_pageback::on_step() {
  g_rb::on_step();
  screens::State& sc = screens::state(world());
  if (truth(ended)) {
    // The same limits as for the next arrow, so the page never falls below 0.
    sc.page = limit_var(sc.page - 1, max_page_of(world()), 0);
    ended = 0;
  }
  active = sc.page == 0 ? 0 : 1;
}

}  // namespace tx
