// The splash screen (three seconds, then the first menu) and the play disc with its growth, beat and zoom.
#include "screens/menu_play.h"

#include <algorithm>

#include "engine/render/gfx.h"
#include "engine/core/world.h"
#include "kit/sound.h"
#include "kit/transitions.h"
#include "screens/selector.h"
#include "services/ads.h"
#include "base/assets.h"
#include "base/limit_var.h"
#include "base/settings_store.h"
#include "screens/menu.h"
#include "services/state.h"
#include "puzzle/state.h"

namespace tx {

namespace {
constexpr double kSplashScale = 6;
constexpr double kBeatSlack = 1e-9;  // sums of 0.01 steps miss 1 and 2 by a rounding error
}  // namespace

void splash::on_create() {
  eng::World& w = world();
  x = w.view.x + w.view.w / 2;
  y = w.view.y + w.view.h / 2;
  alarm[0] = 3 * w.frame_rate;
  play_sfx(w, sfx_splash);
}

void splash::on_step() {
  // The view may be refitted while the splash shows; it stays centred.
  x = world().view.x + world().view.w / 2;
  y = world().view.y + world().view.h / 2;
}

void splash::on_alarm(int n) {
  if (n == 0) rt_fadeto(world(), 2);
}

void splash::on_draw() {
  eng::Gfx& gr = gfx();
  gr.image(swf_splash, x, y, kSplashScale, kSplashScale, 0, eng::c_white, 1);
  const eng::ImageDesc* d = gr.image_desc(swf_splash);
  const double natural_h = d ? d->height : 0;
  gr.set_font(fnt_arial);
  gr.set_colour(eng::c_black);
  gr.set_valign(eng::VAlign::Middle);
  gr.text(x, y + double(static_cast<long long>(3 * natural_h) / 2) + 50, TOLLIX_SPLASH_ADDRESS);
  gr.set_valign(eng::VAlign::Top);
}

void mb_play::on_create() {
  colour = g().c_row[4];
  sprite = swf_circle;
  wheel_centre(world(), x, y);
  image_xscale = image_yscale = size / 100;
  // Over the wheel it lies on, under pressed buttons and dialogs; zoomed it covers the whole page.
  depth = -50;
}

void mb_play::on_step() {
  eng::World& w = world();
  wheel_centre(w, x, y);
  // The zoom draws the disc far bigger than at rest; its raster for that is made while the page waits, not in the
  // zoom's first frame, where it would cost a frame or two.
  if (++steps_ == kWarmAfterSteps) gfx().warm_image(swf_circle, 1.5 * std::max(w.view.w, w.view.h) / 100);
  if (size < size_obj) {
    size = std::min(size + size_var, size_obj);
    size_var += 1;
  }
  alpha = std::min(alpha + alpha_var, 1.0);
  play_size = limit_var(play_size + play_size_var, 2, 1);
  if (play_size > 2 - kBeatSlack || play_size < 1 + kBeatSlack) {
    play_size = play_size > 1.5 ? 2 : 1;
    play_size_var = -play_size_var;
  }
  image_xscale = image_yscale = size / 100;
  if (!faded_ && size > 1.5 * w.view.w && size > 1.5 * w.view.h) {
    faded_ = true;
    rt_fadeto(w, 4);
  }
}

void mb_play::on_press(double, double) {
  // Once the zoom has begun the game is counted and on its way: later presses would count it again.
  if (!truth(g().active) || zooming()) return;
  eng::World& w = world();
  Globals& gl = g();
  puzzle::State& ps = puzzle::state(world());
  services::State& sv = services::state(world());
  ads_RemoveBanner(w);
  stop_sound(w, int(gl.music), true);
  play_sfx(w, sfx_play);
  sv.inter_count = 3;
  if (menu* m = w.first<menu>()) m->persistent = false;  // the host ends with the last menu scene
  save_setting(w, "SETTINGS", "game_mode", ps.game_mode);
  gl.games_played = save_setting(w, "STATS", "games_played", gl.games_played + 1);
  size_obj = 10000;
  size_var = 20;
  ps.extra_data = 0;
}

void mb_play::on_draw() {
  eng::Gfx& gr = gfx();
  wheel_centre(world(), x, y);
  const bool at_rest = size == kRestSize && alpha >= 1;
  const int side = int(kRestSize) + 2;
  const CanvasCache::Key key{colour_key(colour), 0, 0, 0, 0, 0};
  if (at_rest && disc_.ready(gr, side, side, key, colour, [&] {
        gr.image(swf_circle, side / 2.0, side / 2.0, kRestSize / 100, kRestSize / 100, 0, colour, 1);
      }))
    disc_.draw_centred(gr, x, y);
  else
    gr.image(swf_circle, x, y, size / 100, size / 100, 0, colour, alpha);
  if (size <= 400) {
    gr.image(swf_play, x, y, play_size * 0.5, play_size * 0.5, 0, g().c_scoreboard_f, alpha);
  } else {
    gr.image(swf_play, x, y, 200 / size, 200 / size, 0, g().c_scoreboard_f, 400 / size);
  }
}

void mb_play::on_destroy() { disc_.release(world().services().gfx); }

mb_play::~mb_play() { disc_.release(world().services().gfx); }

void mb_play::dump_fields(nlohmann::json& out) const {
  ENG_DUMP(out, size, size_obj, size_var, alpha, alpha_var, colour, play_size, play_size_var);
}

void mb_play::focus_extent(double& half_w, double& half_h) const {
  if (world().first<selector>()) {
    half_w = half_h = selector::kRim;
    return;
  }
  Obj::focus_extent(half_w, half_h);
}

void mb_play::focus_centre(double& cx, double& cy) const {
  if (const selector* s = world().first<selector>()) {
    cx = s->x;
    cy = s->y;
    return;
  }
  Obj::focus_centre(cx, cy);
}

}  // namespace tx
