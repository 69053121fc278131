// The mode wheel: drag, snap, ticks, the desktop arrow keys and the four sectors under their covers.
#include "screens/selector.h"

#include <algorithm>
#include <cmath>

#include "engine/render/gfx.h"
#include "puzzle/modes.h"
#include "kit/sound.h"
#include "base/assets.h"
#include "base/display.h"
#include "base/limit_var.h"
#include "screens/menu.h"
#include "puzzle/state.h"

namespace tx {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kSnapStep = 2.5;  // degrees per frame while settling
constexpr double kKeyStep = 7.5;   // degrees per frame while an arrow key's turn runs: a sector in 12 frames
constexpr double kTouchScale = 5.2;
constexpr double kDisc = 500;   // px: swf_sector and swf_text at scale 5 and 4.8 fit in it
constexpr double kLayer = 520;  // px: the covers at scale 5.2

// Direction from (cx, cy) to (px, py) in degrees, counterclockwise on screen (y grows downward).
double direction(double cx, double cy, double px, double py) {
  return std::atan2(-(py - cy), px - cx) * 180 / kPi;
}
}  // namespace

double wheel_drag_turn(double cx, double cy, double px, double py, double lx, double ly) {
  double d = direction(cx, cy, px, py) - direction(cx, cy, lx, ly);
  while (d > 180) d -= 360;
  while (d < -180) d += 360;
  return std::floor(d);
}

double wheel_snap_target(double angle) { return 90 * std::floor((45 + angle) / 90); }

double wheel_mode(double angle) {
  // Floored, so a wheel dragged a little below 0 before the next normalisation still reads as the last sector or
  // the first.
  const double s = std::fmod(std::floor((45 + angle) / 90), kModeCount);
  return mode_in_sector(int(s < 0 ? s + kModeCount : s));
}

void selector::on_create() {
  // Starts past the rest position of the current mode, so it settles into it ticking when the page appears.
  angle = 90 * mode_row(puzzle::state(world()).game_mode).wheel_sector + 40;
  moving = 0;
  sprite = swf_circle;
  image_xscale = image_yscale = kTouchScale;
  wheel_centre(world(), x, y);
}

void selector::on_press(double px, double py) {
  moving = 1;
  key_turn = 0;
  last_x = px;
  last_y = py;
}

void selector::on_global_release(double, double) { moving = 0; }

void selector::on_key_press(eng::Key k) {
  if (k != eng::Key::Left && k != eng::Key::Right) return;
  eng::World& w = world();
  if (mobile_device(w) || !truth(g().active) || truth(moving)) return;
  const double dir = k == eng::Key::Left ? 1 : -1;  // left turns the window's content to the left
  if (key_turn == 0) key_turn = wheel_snap_target(angle) - angle;
  key_turn += dir * sector;
}

void selector::on_step() {
  eng::World& w = world();
  Globals& gl = g();
  puzzle::State& ps = puzzle::state(world());
  wheel_centre(w, x, y);
  if (!truth(gl.active)) moving = 0;
  while (angle < 0) angle += 360;
  while (angle > 359) angle -= 360;
  if (truth(moving)) {
    const eng::Pointer& p = w.pointer();
    // The wheel's own centre, not the view's, so it follows the finger in landscape and over a banner too.
    const double turn = wheel_drag_turn(x, y, p.x, p.y, last_x, last_y);
    angle += turn;
    if (turn != 0) play_sfx_nr(w, sfx_tick);
    last_x = p.x;
    last_y = p.y;
  } else if (key_turn != 0) {
    const double d = limit_var(key_turn, kKeyStep, -kKeyStep);
    angle += d;
    key_turn -= d;
    if (std::fabs(key_turn) < 1e-9) key_turn = 0;
    play_sfx_nr(w, sfx_tick);
  } else {
    const double target = wheel_snap_target(angle);
    if (target != angle) {
      play_sfx_nr(w, sfx_tick);
      angle = target > angle ? std::min(angle + kSnapStep, target) : std::max(angle - kSnapStep, target);
    }
  }
  ps.game_mode = wheel_mode(angle);
}

void selector::on_draw() {
  wheel_centre(world(), x, y);
  eng::Gfx& gr = gfx();
  const Globals& gl = g();
  const eng::Colour bg = gl.c_background;
  const CanvasCache::Key colours{colour_key(bg), colour_key(gl.c_row[0]), colour_key(gl.c_row[1]),
                                 colour_key(gl.c_row[2]), colour_key(gl.c_row[3]), 0};
  const bool have_disc = disc_.ready(gr, int(kDisc), int(kDisc), colours, bg, [&] {
    const double c = kDisc / 2;
    for (int i = 0; i < 4; ++i) gr.image(swf_sector, c, c, 5, 5, 45 + 90 * i, gl.c_row[size_t(i)], 1);
    gr.image(swf_text, c, c, 4.8, 4.8, 0, eng::c_white, 1);
  });
  const bool have_covers = covers_.ready(gr, int(kLayer), int(kLayer), colours, bg, [&] {
    const double c = kLayer / 2;
    // The quarter left uncovered (turned by 45: the top one) is the window showing the current mode.
    for (int i = 1; i <= 3; ++i) gr.image(swf_sector, c, c, 5.2, 5.2, 45 + 90 * i, bg, 0.9);
    gr.image(swf_circle, c, c, 3.8, 3.8, 0, bg, 1);
  });
  if (!have_disc || !have_covers) {
    draw_straight();
  } else if (angle != drawn_angle_) {
    // Turning: one turned canvas costs a fraction of the four sectors and the names turned one by one.
    disc_.draw_centred(gr, x, y, angle);
    covers_.draw_centred(gr, x, y);
  } else {
    CanvasCache::Key at_rest = colours;
    at_rest[5] = angle;
    const bool have_rest = rest_.ready(gr, int(kLayer), int(kLayer), at_rest, bg, [&] {
      disc_.draw_centred(gr, kLayer / 2, kLayer / 2, angle);
      covers_.draw_centred(gr, kLayer / 2, kLayer / 2);
    });
    if (have_rest) {
      rest_.draw_centred(gr, x, y);
    } else {
      disc_.draw_centred(gr, x, y, angle);
      covers_.draw_centred(gr, x, y);
    }
  }
  drawn_angle_ = angle;
}

// The wheel drawn image by image, for a frame without canvases.
void selector::draw_straight() {
  eng::Gfx& gr = gfx();
  const Globals& gl = g();
  for (int i = 0; i < 4; ++i) gr.image(swf_sector, x, y, 5, 5, angle + 45 + 90 * i, gl.c_row[size_t(i)], 1);
  gr.image(swf_text, x, y, 4.8, 4.8, angle, eng::c_white, 1);
  for (int i = 1; i <= 3; ++i) gr.image(swf_sector, x, y, 5.2, 5.2, 45 + 90 * i, gl.c_background, 0.9);
  gr.image(swf_circle, x, y, 3.8, 3.8, 0, gl.c_background, 1);
}

void selector::release_canvases() {
  eng::Gfx* gr = world().services().gfx;
  disc_.release(gr);
  covers_.release(gr);
  rest_.release(gr);
}

void selector::on_destroy() { release_canvases(); }

// Dropped by a scene change the removal handler does not run; the canvases must go all the same.
selector::~selector() { release_canvases(); }

void selector::dump_fields(nlohmann::json& out) const {
  ENG_DUMP(out, sector, angle, moving, last_x, last_y, key_turn);
}

}  // namespace tx
