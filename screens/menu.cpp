// The menu host and the page builder: which widgets each menu page holds and where they sit.
#include "screens/menu.h"

#include "engine/platform/device.h"
#include "engine/render/gfx.h"
#include "engine/core/world.h"
#include "kit/sound.h"
#include "kit/transitions.h"
#include "scores/daily_upload.h"
#include "scores/end_page.h"
#include "scores/replay_watch.h"
#include "scores/stats_page.h"
#include "scores/scorelist.h"
#include "services/ads.h"
#include "services/analytics.h"
#include "services/maker.h"
#include "services/screenshot.h"
#include "base/assets.h"
#include "base/display.h"
#include "base/limit_var.h"
#include "screens/daily_buttons.h"
#include "screens/howto.h"
#include "screens/menu_buttons.h"
#include "screens/menu_play.h"
#include "screens/selector.h"
#include "screens/swatches.h"
#include "screens/switches.h"
#include "kit/widgets.h"
#include "base/menu_pages.h"
#include "screens/share_button.h"
#include "screens/state.h"
#include "screens/contact_buttons.h"

namespace tx {

namespace {

constexpr const char* kVersion = "1.0..11";
constexpr double kTitleScale = 5;

template <class T>
T* place(eng::World& w, double x_offset, double y_offset) {
  T* t = w.create<T>(-100, -100);
  t->x_offset = x_offset;
  t->y_offset = y_offset;
  return t;
}

// A menu button at its row's place.
void place(eng::World& w, const MenuButtonRow& row) { w.create<menu_button>(-100, -100, row); }

void build_main(eng::World& w) {
  w.create<mb_play>(0, 0);
  w.create<selector>(0, 0);
  place<mb_vorn>(w, 60, -60);
  place(w, mb_help);
  place(w, mb_settings);
  place(w, mb_podium);
  if (w.device().caps.exit_button) place(w, mb_exit);
  w.create<mb_rate>(-100, -100);  // it places itself by system and view shape
  w.create<mb_daily>(-100, -100);  // both place themselves by view shape
  w.create<mb_stats>(-100, -100);
  // Daily results queued while offline go when the program next shows its main page.
  if (!w.first<daily_uploader>() && !pending_daily(w).empty()) w.create<daily_uploader>(0, 0);
}

void build_stats(eng::World& w) {
  w.create<stats_page>(0, 0);
  place<stats_back>(w, 75, -75);
  place<stats_next>(w, 200, -75);
  place(w, mb_backmain);
}

void build_settings(eng::World& w) {
  const Globals& gl = G(w);
  const SettingsRows r = settings_rows(w.view.h, orientation_code(w), truth(gl.banner));
  place<msw_sfx>(w, 200, r.row[0])->size = 0.8;
  place<msw_mus>(w, -100, r.row[0])->size = 0.8;
  for (int i = 0; i < 3; ++i) place<msw_token>(w, gl.token_size * 0.8 / 2 + 80 + 170 + 120 * i, r.row[1])->size = 0.8;
  for (int i = 0; i < 3; ++i) place<msw_pal>(w, 100 * 0.8 / 2 + 80 + 170 + 120 * i, r.row[2])->size = 0.8;
  for (int i = 0; i < 3; ++i) place<msw_value>(w, 100 * 0.8 / 2 + 80 + 170 + 120 * i, r.row[3])->size = 0.8;
  place(w, mb_backmain);
}

void build_scores(eng::World& w) {
  w.create<scorelist>(0, 0);
  place<mb_hiscores_select>(w, 75, -75);
  place<mb_hiscores_select>(w, 200, -75);
  place<mb_reset_hiscores>(w, -200, -75);
  place(w, mb_backmain);
  for (int i = 0; i < 3; ++i) w.create<mb_select_leaderboard>(0, 0);
  if (w.device().caps.page) place<mb_all_tables>(w, -200, -75);
}

void build_end_of_game(eng::World& w) {
  place<congrats>(w, 0, -25);
  // A replayed result is someone else's: not the watcher's to share as their own.
  if (!watched_replay(w)) place<mb_share>(w, 75, -75);
  place<mb_nexttomain>(w, -75, -75);
}

void build_howto(eng::World& w) {
  w.create<howto>(0, 0);
  place(w, mb_backmain);
  place<howto_pageback>(w, 75, -75);
  place<howto_pagenext>(w, 200, -75);
  // Shown on the last page only; each takes its target from the order of creation.
  for (int i = 0; i < 4; ++i) w.create<contact_button>(-100, -100);
}

}  // namespace

SettingsRows settings_rows(double view_h, double orientation, bool banner) {
  double h = view_h;
  if (orientation == 1 || orientation == 3) {
    h -= 100;
    if (banner) h -= 100;
  }
  SettingsRows r;
  // 140 px between rows, spread over a view of 4.57 row heights; never tighter than that.
  r.ratio = limit_var(h / 140 / 4.57, 1000, 1);
  r.row[0] = 200;
  r.row[1] = r.row[0] + 100 * r.ratio;
  r.row[2] = r.row[1] + 140 * r.ratio;
  r.row[3] = r.row[2] + 140 * r.ratio;
  return r;
}

void wheel_centre(eng::World& w, double& x, double& y) {
  const eng::View& v = w.view;
  x = v.x + v.w / 2;
  y = v.y + v.h / 2;
  if (v.w > v.h) y += 65;
  else if (truth(G(w).banner)) y -= 75;
}

void activate_menu(eng::World& w, double n) {
  for (eng::Instance* i : w.live())
    if (i->alive() && !i->persistent && !i->is<menu>()) i->destroy();
  switch (int(n)) {
    case kPageMain: build_main(w); break;
    case kPageSettings: build_settings(w); break;
    case kPageScores: build_scores(w); break;
    case kPageEndOfGame: build_end_of_game(w); break;
    case kPageHowto: build_howto(w); break;
    case kPageStats: build_stats(w); break;
    default: break;  // no widgets; the title is still drawn
  }
}

void menu::on_create() {
  ads_AddBanner(world());
  persistent = true;
  play_mus(world(), mus_menu);
  exit_game = 0;
  exit_wait = 3;
}

void menu::on_scene_start() { activate_menu(world(), g().current_menu); }

void menu::on_key_press(eng::Key k) {
  eng::World& w = world();
  Globals& gl = g();
  screens::State& sc = screens::state(world());
  // F1 is help on a computer: the how-to pages from the pages a player browses, not mid-dialog or mid-fade.
  const int page = int(gl.current_menu);
  if (k != eng::Key::F1 || !truth(gl.active) || w.count<confirm>() > 0) return;
  if (page != kPageMain && page != kPageSettings && page != kPageScores) return;
  play_sfx(w, sfx_click);
  sc.page = 0;
  gl.active = 0;
  menu_fade(w, kPageHowto);
}

void menu::on_step() {
  eng::World& w = world();
  if (!truth(exit_game) || w.device().paused) return;
  exit_wait -= 1;
  if (exit_wait < 0) w.end_program();
}

void menu::on_draw() {
  eng::World& w = world();
  eng::Gfx& gr = gfx();
  const Globals& gl = g();
  const eng::View& v = w.view;
  const eng::ImageDesc* d = gr.image_desc(swf_title);
  double tx = v.x + v.w / 2;
  const double ty = v.y + 50;
  const double code = orientation_code(w);
  if ((code == 0 || code == 2) && truth(gl.banner)) tx = v.x + 50 + kTitleScale * (d ? d->width : 0) / 2;
  const int cw = int(kTitleScale * (d ? d->width : 0)) + 4, ch = int(kTitleScale * (d ? d->height : 0)) + 4;
  const CanvasCache::Key key{colour_key(gl.c_scoreboard_b), colour_key(gl.c_foreground), 0, 0, 0, 0};
  auto paint = [&](double cx, double cy) {
    gr.image(swf_title, cx + 2, cy + 2, kTitleScale, kTitleScale, 0, gl.c_scoreboard_b, 1);
    gr.image(swf_title, cx, cy, kTitleScale, kTitleScale, 0, gl.c_foreground, 1);
  };
  // The canvas holds the title centred with 2 px to spare round it, for the shadow.
  if (title_.ready(gr, cw, ch, key, gl.c_scoreboard_b, [&] { paint(cw / 2.0 - 1, ch / 2.0 - 1); }))
    title_.draw_centred(gr, tx + 1, ty + 1);
  else
    paint(tx, ty);
  gr.set_font(fnt_arial);
  gr.set_colour(eng::rgb(0x808080));
  gr.set_halign(eng::HAlign::Left);
  gr.text(0, 0, kVersion);
  gr.set_halign(eng::HAlign::Center);
}

void menu::on_destroy() { title_.release(world().services().gfx); }

menu::~menu() { title_.release(world().services().gfx); }

void menu::dump_fields(nlohmann::json& out) const {
  ENG_DUMP(out, exit_game, exit_wait);
}

}  // namespace tx
