// Game controller: the mode's rules, the per-frame clock and hint timers, the time bonus, the HUD and pausing.
#include "puzzle/game_controller.h"

#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/random.h"
#include "engine/platform/device.h"
#include "engine/render/gfx.h"
#include "puzzle/hints.h"
#include "puzzle/modes.h"
#include "puzzle/powerups.h"
#include "puzzle/rounds.h"
#include "puzzle/token.h"
#include "kit/draw_primitives.h"
#include "kit/sound.h"
#include "kit/text_utils.h"
#include "kit/transitions.h"
#include "services/ads.h"
#include "puzzle/game_record.h"
#include "base/limit_var.h"
#include "base/messages.h"
#include "puzzle/state.h"

namespace tx {

namespace {
// Runs a game from the controller's creation through its rounds. game::on_create sets up the state
// from the mode's row, starts the record and the first round; after that on_step advances play
// while both `active` flags are 1, and turns leftover seconds into points once round_ended is 1.
// on_draw refreshes the cached texts, then paints the two bands. gb_pause is the pause button the
// controller creates: do_pause clears the controller's `active` and has the button open its
// dialog, and a negative answer there sets `active` again.
std::string whole_text(double v) { return std::to_string(static_cast<long long>(v)); }
// The HUD font at this scale keeps the score clear of the mode line and the help ring in a 640-px-wide view.
constexpr double kHudText = 0.8;
constexpr eng::Colour kShadow = eng::rgb(0x808080);
}  // namespace

game* find_game(eng::World& w) { return w.first<game>(); }

void game::on_create() {
  eng::World& w = world();
  Globals& g = this->g();
  puzzle::State& ps = puzzle::state(world());
  // The count includes this object, so a second controller removes itself before it can reset the
  // running game's score, seed or record.
  if (w.count<game>() > 1) {
    destroy();
    return;
  }
  hint_active = 0;
  seed = w.random().begin_game();
  // The record copies the mode and target from the state and clears the previous record. It keeps
  // this id because the record ends when the object with that id is gone.
  start_game_record(w, seed, id());
  play_mus(w, mus_game);
  game_round = 0;
  ps.score = 0;
  ps.sums_made = 0;
  ps.result_recorded = 0;
  const double fr = w.frame_rate;
  const ModeRow& mode = mode_row(ps.game_mode);
  ps.lives = mode.lives;
  // The wait is in frames, and 0 turns the automatic search off. The middle case grows by a second
  // per game played: 10 games give 12 seconds, or 720 frames at 60 a second.
  switch (mode.hints) {
    case HintWait::never: hint_wait_max = 0; break;
    case HintWait::after_five_games: hint_wait_max = truth(g.games_played - 5) ? fr * (2 + g.games_played) : 0; break;
    case HintWait::every_four_seconds: hint_wait_max = 4 * fr; break;
  }
  if (mode.power_ups)
    for (int i = 0; i < 3; ++i) w.create<powerup>(0, 0);
  max_help_time = 0;
  stack.clear();
  hint_wait = hint_wait_max;
  w.create<gb_pause>(0, 0);
  // Comes last, so the round starts on a controller whose seed, counters and hint wait are already
  // set.
  start_round(*this);
}

void game::on_step() {
  ads_RemoveBanner(world());
  // The time bonus stands outside this test, so it also counts down while `active` is 0.
  if (g().active == 1 && active == 1 && round_ended == 0) step_play();
  step_time_bonus();
}

void game::step_play() {
  eng::World& w = world();
  Globals& g = this->g();
  puzzle::State& ps = puzzle::state(world());
  // A fixed step taken from the frame rate, not measured time, so the clock depends on the number
  // of frames played.
  const double dt = 1.0 / w.frame_rate;
  // A device pause opens the same dialog as the button; the count stops it from asking again while
  // one is up. The rest of this step still runs, and play stops from the next frame.
  if (w.device().paused && w.count<confirm>() == 0) do_pause();
  if (hint_wait_max != 0) {
    // The countdown is kept at most at 1000 frames: a longer wait lasts 1001 frames.
    hint_wait = limit_var(hint_wait - 1, 1000, 0);
    if (hint_wait == 0) {
      // The wait restarts whatever the search returns, so one refused because tokens are moving is
      // tried again only after a full wait.
      hint_wait = hint_wait_max;
      search_for_hint(w);
    }
  }
  help_time = limit_var(help_time - dt, 1000, 0);
  // While help lasts, the search is repeated each frame, so the highlights follow the board as
  // tokens leave it.
  if (help_time > 0.5) search_for_hint(w);
  const ModeRow& mode = mode_row(ps.game_mode);
  if (how_many_tokens(w) == 0) {
    if (mode.board_refills) {
      // Clearing a refilling board earns five seconds, but never beyond max_time: 118 of 120
      // becomes 120. The clock does not run in a frame that finds the board empty.
      time = limit_var(time + 5, max_time, 0);
      if (token* d = find_token(w, kPlaceDraw)) deal_incoming(*d);
    } else {
      round_done(*this);
    }
  } else {
    if (mode.extra == Extra::seconds_played) ps.extra_data += dt;
    if (mode.clock_runs) time -= dt;
  }
  // Waiting for both the sound and the pulse to end keeps the warning from starting anew every
  // frame.
  if (time < 10 && !w.audio().asset_playing(sfx_ping) && w.count<rb_pulse>() == 0) {
    play_sfx_nr(w, sfx_ping);
    auto* p = w.create<rb_pulse>(w.view.x + w.view.w - 75, 50);
    p->depth = depth - 1;
    p->icon = swf_time;
    p->colour = g.c_scoreboard_f;
    p->x_offset = -75;
    p->y_offset = 50;
  }
  if (time <= 0) {
    // Set before the call, so time_ended does not see a negative time.
    time = 0;
    time_ended(*this);
  }
}

void game::step_time_bonus() {
  // Each step trades one second for one point: 30.4 seconds give 30 points and stop at 0.4. From
  // then on this test returns early, so the button is created once.
  if (round_ended != 1 || time <= 0.5) return;
  play_sfx(world(), sfx_bonus);
  puzzle::state(world()).score += 1;
  time = limit_var(time - 1, 120, 0);
  if (time <= 0.5) create_ok_button(world());
}

void game::do_pause() {
  active = 0;
  if (gb_pause* p = world().first<gb_pause>()) p->open_dialog();
}

void game::refresh_texts() {
  eng::World& w = world();
  const puzzle::State& ps = puzzle::state(world());
  // The keys start at -1, which a running sum of 0 does not match, so the first call builds the
  // text.
  if (sum_of_ != addition || target_of_ != ps.value_to_reach) {
    sum_of_ = addition;
    target_of_ = ps.value_to_reach;
    sum_text_ = whole_text(addition) + "/" + whole_text(ps.value_to_reach);
  }
  if (score_of_ != ps.score) {
    score_of_ = ps.score;
    // The catalogue reader may drop the trailing blank of message 10.
    const std::string& label = msg(w, Msg::hud_score);
    score_text_ = label;
    if (label.empty() || label.back() != ' ') score_text_ += ' ';
    score_text_ += string_lpad(whole_text(ps.score), 6, "0");
  }
  // Lives go below 0 when the game is lost; the display stops at 0, which also keeps the value
  // apart from the key's initial -1.
  const double lives_shown = std::max(0.0, ps.lives);
  if (lives_of_ != lives_shown) {
    lives_of_ = lives_shown;
    lives_text_ = whole_text(lives_shown);
  }
  const ModeRow& mode = mode_row(ps.game_mode);
  // Seconds played are shown whole: the text changes once a second, not every frame.
  const double key = mode.extra == Extra::seconds_played ? std::floor(ps.extra_data) : ps.extra_data;
  // The mode is part of the key because two modes can have the same number under different labels.
  if (mode_of_ != ps.game_mode || mode_key_ != key) {
    mode_of_ = ps.game_mode;
    mode_key_ = key;
    if (mode.extra_line == ExtraLine::none)
      mode_text_.clear();
    else
      mode_text_ = msg(w, mode.extra_label) + mode.extra_separator + format_extra_data(ps.game_mode, ps.extra_data);
  }
}

// A ring showing the remaining part of `full` as an arc centred at its bottom, with an icon in the middle.
void game::draw_timer(double cx, double value, double full, int icon) {
  const Globals& g = this->g();
  eng::Gfx& gr = gfx();
  if (value > 0.5) {
    gr.image(swf_ring, cx, 50, 0.9, 0.9, 0, g.c_scoreboard_f, 1);
    // The part already used is painted over in the band's colour. With 30 of 120 left, a is 45, so
    // 270 degrees are covered and 90 remain visible. A `full` of 0 covers the whole ring and
    // avoids a division by zero.
    const double a = full > 0 ? 180 * value / full : 0;
    gr.set_colour(g.c_scoreboard_b);
    gr.set_alpha(1);
    draw_circle_part(gr, cx, 50, 47, 360 - 2 * a, a - 90, false);
  }
  gr.image(icon, cx, 50, 0.5, 0.5, 0, g.c_scoreboard_f, 1);
}

void game::on_draw() {
  eng::World& w = world();
  const Globals& g = this->g();
  const puzzle::State& ps = puzzle::state(world());
  eng::Gfx& gr = gfx();
  // Must run before the drawing below, which uses only the cached texts.
  refresh_texts();
  const double L = w.view.x, Tp = w.view.y, R = w.view.x + w.view.w, B = w.view.y + w.view.h;
  gr.set_alpha(1);
  gr.set_colour(g.c_scoreboard_b);
  gr.rect(L, B - 100, R, B);
  gr.rect(L, Tp, R, 100);

  gr.set_font(fnt_tall);
  gr.set_halign(eng::HAlign::Center);
  gr.set_valign(eng::VAlign::Middle);  // HUD texts sit on the middle lines of the two bands
  draw_text_shadow(gr, R - 200, B - 50, sum_text_, 1, 1, g.c_scoreboard_f, kShadow, kHudText);

  const ModeRow& mode = mode_row(ps.game_mode);
  const bool lives_shown = mode.lives > 0;
  if (mode.clock_runs) draw_timer(R - 75, time, max_time, swf_clock);
  if (lives_shown) {
    gr.image(swf_heart, R - 200, 50, 0.9, 0.9, 0, g.c_scoreboard_f, 1);
    gr.set_font(fnt_tall);
    draw_text_shadow(gr, R - 200, 50, lives_text_, 1, 1, eng::c_white, kShadow, kHudText);
  }
  // The help ring moves further left when the heart already takes the place at R - 200.
  if (help_time > 0.5) draw_timer(lives_shown ? R - 325 : R - 200, help_time, max_help_time, swf_lifesaver);

  gr.set_font(fnt_tall);
  gr.set_halign(eng::HAlign::Left);
  draw_text_shadow(gr, 10, 50, score_text_, 1, 1, g.c_scoreboard_f, kShadow, kHudText);
  // A line in the top band gives way to the help ring unless the view is wider than tall; one in
  // the bottom band always stays.
  if (mode.extra_line == ExtraLine::bottom) {
    draw_text_shadow(gr, 25, B - 50, mode_text_, 1, 1, g.c_scoreboard_f, kShadow, kHudText);
  } else if (mode.extra_line == ExtraLine::top && (help_time <= 0.5 || w.view.w > w.view.h)) {
    gr.set_halign(eng::HAlign::Center);
    draw_text_shadow(gr, std::trunc(R / 2) - 20, Tp + 50, mode_text_, 1, 1, g.c_scoreboard_f, kShadow, kHudText);
  }
  gr.set_halign(eng::HAlign::Center);
  gr.set_valign(eng::VAlign::Top);
}

void game::dump_fields(nlohmann::json& out) const {
  Obj::dump_fields(out);
  // The cached texts and their keys are left out; they follow from the numbers.
  ENG_DUMP(out, active, round_ended, game_round, time, max_time, addition, hint_active, hint_wait_max, hint_wait,
           help_time, max_help_time, bomb_active, stack, seed);
}

void gb_pause::on_create() {
  // The base class goes first, so the values set below are the ones that remain.
  g_rb::on_create();
  icon = swf_pause;
  dialog = -1;
  x_offset = -75;
  y_offset = -50;
  old_depth = depth;
  fade = 0;
}

void gb_pause::open_dialog() {
  eng::World& w = world();
  // The dialog is kept as an id and looked up each time, so one that has gone does not block a new
  // one.
  if (dialog >= 0 && w.find(dialog)) return;
  auto* d = w.create<confirm>(0, 0);
  d->title = msg(w, Msg::hold_on);
  d->q_text = msg(w, Msg::quit_game_question);
  d->height = 400;
  dialog = d->id();
}

void gb_pause::on_step() {
  g_rb::on_step();
  if (dialog < 0) return;
  eng::World& w = world();
  auto* d = static_cast<confirm*>(w.find(dialog));
  if (!d) {
    dialog = -1;
    return;
  }
  // An answer of 0 means the player has not chosen yet; a positive one leaves the game, a negative
  // one resumes it.
  if (d->answer > 0) {
    rt_fadeto(w, 2);
  } else if (d->answer < 0) {
    if (game* c = find_game(w)) c->active = 1;
    d->alpha_var = -0.2;
    // Forgetting the id while the dialog still fades keeps the answer from being handled again.
    dialog = -1;
  }
}

void gb_pause::on_release(double, double) {
  eng::World& w = world();
  game* c = find_game(w);
  // Ignores the button while play is stopped, so a second tap cannot pause twice.
  if (g().active != 1 || !c || c->active != 1) return;
  play_sfx(w, sfx_click);
  activated = 1;
  c->do_pause();
}

void gb_pause::on_key_press(eng::Key k) {
  // Keys go through on_release, so they obey the same conditions as a tap.
  if (k == eng::Key::Back || k == eng::Key::P) on_release(x, y);
}

void gb_pause::dump_fields(nlohmann::json& out) const {
  g_rb::dump_fields(out);
  ENG_DUMP(out, dialog);
}

}  // namespace tx
