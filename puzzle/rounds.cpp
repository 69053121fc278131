// Rounds: set-up and deal, cleared boards and time-outs, their panels and buttons, the hand-over at game end.
#include "puzzle/rounds.h"

#include <cmath>

#include "puzzle/game_controller.h"
#include "puzzle/modes.h"
#include "puzzle/powerups.h"
#include "puzzle/screenshot.h"
#include "puzzle/token.h"
#include "puzzle/value_supply.h"
#include "kit/sound.h"
#include "kit/text_utils.h"
#include "kit/transitions.h"
#include "services/ads.h"
#include "base/limit_var.h"
#include "base/messages.h"
#include "base/menu_pages.h"
#include "puzzle/state.h"

namespace tx {

namespace {

// Takes a game from round to round through panels and buttons. start_round deals the board and
// halts play behind a panel with a start button; round_done and time_ended halt it again behind a
// result panel. A button's release only starts the panels fading, and its on_step waits until none
// is left before running the row's when_closed, which begins play, starts the next round or opens
// the end page. A panel must therefore exist before its button takes its first step, or the action
// would run at once.
constexpr eng::Colour kBody = eng::rgb(0x404040);
constexpr eng::Colour kCyan = eng::rgb(0x00FFFF);
constexpr eng::Colour kGreen = eng::rgb(0x00FF00);
constexpr eng::Colour kRed = eng::rgb(0xFF0000);
constexpr int kDepthRoundButton = -31;  // over the panels

std::string plain_number(double v) {
  char buf[32];
  return std::string(number_text(v, buf));
}

// The round panels; the pause dialog is a frame too but is not one of them.
template <class F>
void each_panel(eng::World& w, F&& f) {
  w.each<frame>([&](frame* p) {
    if (!p->is<confirm>()) f(p);
  });
}

bool any_panel(eng::World& w) {
  bool any = false;
  each_panel(w, [&any](frame*) { any = true; });
  return any;
}

void fade_panels(eng::World& w) {
  each_panel(w, [](frame* p) { p->alpha_var = -0.2; });
}

frame* make_panel(eng::World& w, double width, double height, eng::Colour band, const std::string& title,
                  eng::Colour title_col, const std::string& text) {
  auto* p = w.create<frame>(0, 0);
  p->x_centered = 1;
  p->y_centered = 1;
  p->x_offset = 0;
  p->y_offset = 0;
  p->depth = kDepthPanel;
  p->alpha = 0.8;
  p->alpha_mult = 0;
  p->alpha_var = 0.2;
  p->width = width;
  p->height = height;
  p->colour1 = band;
  p->colour2 = kBody;
  p->title = title;
  p->title_col = title_col;
  p->q_text = text;
  return p;
}

// Sets again the two flags start_round cleared; powerup::on_release needs both of them.
void begin_play(eng::World& w) {
  if (game* c = find_game(w)) c->active = 1;
  G(w).active = 1;
}

void next_round_or_end(eng::World& w) {
  Globals& g = G(w);
  puzzle::State& ps = puzzle::state(w);
  // Zero lives still allows a round. Starting with 1, the first time-out leaves 0 and play goes
  // on; the second leaves -1 and leads to the end page.
  if (ps.lives >= 0) {
    if (game* c = find_game(w)) start_round(*c);
  } else {
    g.current_menu = kPageEndOfGame;
    rt_fadeto(w, 2);
  }
}

}  // namespace

const RoundButtonRow gb_start{"gb_start", swf_start, 50, begin_play};
const RoundButtonRow gb_ok{"gb_ok", swf_ok, 125, next_round_or_end};

void PanelButtonLook::dump_look(nlohmann::json& out) const {
  ENG_DUMP(out, colour1, title_col, alpha_mult, alpha_var);
}

void start_round(game& c) {
  eng::World& w = c.world();
  Globals& g = G(w);
  puzzle::State& ps = puzzle::state(w);
  // Seeding comes before the deal because tokens draw their values and colours as they are
  // created. game_round has not been raised yet, hence the 1 added here.
  reset_random_cheater(w, c.seed, int(c.game_round) + 1);
  // A token numbers itself from the count of tokens, so the old ones must go before the new deal.
  w.each<token>([](token* t) { t->destroy(); });
  ads_ShowInterstitial(w);
  // Fading comes before make_panel below, otherwise the new round's own panel would fade too.
  fade_panels(w);
  c.stack.clear();
  c.time = 120;
  c.max_time = 120;
  c.help_time = 0;
  c.active = 0;
  c.addition = 0;
  c.game_round += 1;
  g.active = 0;
  const ModeRow& mode = mode_row(ps.game_mode);
  // With a cut of 5, round 1 gets 115 seconds, round 18 gets 30, and later rounds stay at 30.
  // max_time remains 120, so time gained in play can go above the starting clock.
  if (mode.clock_cut_per_round > 0)
    c.time = limit_var(c.max_time - mode.clock_cut_per_round * c.game_round, c.max_time, 30);
  if (mode.extra == Extra::rounds) ps.extra_data = c.game_round;
  const double cx = w.view.x + w.view.w / 2, cy = w.view.y + w.view.h / 2;
  for (int i = 0; i < 24; ++i) w.create<token>(cx, cy);
  c.round_ended = 0;
  c.bomb_active = 0;
  const std::string title =
      mode.rounds_numbered ? msg(w, mode.round_title) + " " + plain_number(c.game_round) : msg(w, mode.round_title);
  make_panel(w, 400, 300, g.c_scoreboard_b, title, eng::c_black, "");
  w.create<round_button>(0, 0, gb_start);
  // Unused power-ups do not carry over into the new round.
  w.each<powerup>([](powerup* p) { p->quantity = 0; });
}

void round_done(game& c) {
  eng::World& w = c.world();
  c.round_ended = 1;
  c.active = 0;
  make_panel(w, 400, 400, kGreen, msg(w, Msg::well_done), eng::c_black, msg(w, Msg::board_cleared));
  // The OK button comes at once only when half a second or less is left; with more time on the
  // clock the panel opens without one.
  if (c.time <= 0.5) create_ok_button(w);
}

void time_ended(game& c) {
  eng::World& w = c.world();
  puzzle::State& ps = puzzle::state(w);
  c.round_ended = 1;
  c.active = 0;
  // The life is taken before the test, and the OK button's action later reads the same count to
  // choose between a new round and the end page.
  ps.lives -= 1;
  play_sfx(w, sfx_timeout);
  if (ps.lives >= 0) {
    make_panel(w, 600, 400, kRed, msg(w, Msg::life_lost), eng::c_white, msg(w, Msg::times_up));
  } else {
    // Taken before the panel is created, so the picture shows the board without it.
    get_screenshot(w);
    make_panel(w, 600, 400, kRed, msg(w, Msg::game_over), eng::c_white,
               msg(w, mode_row(ps.game_mode).last_time_out_text));
  }
  create_ok_button(w);
}

void create_ok_button(eng::World& w) { w.create<round_button>(0, 0, gb_ok); }

void round_button::on_create() {
  g_rb::on_create();
  icon = row.icon;
  colour = kCyan;
  x_centered = 1;
  y_centered = 1;
  x_offset = 0;
  y_offset = row.y_offset;
  always_active = 1;
  fade = 0;
  depth = kDepthRoundButton;
  old_depth = depth;
}

void round_button::on_release(double px, double py) {
  g_rb::on_release(px, py);
  fade_panels(world());
}

void round_button::on_step() {
  g_rb::on_step();
  eng::World& w = world();
  if (any_panel(w)) return;
  // The action may be start_round, which opens a new panel with its own button. Destroying this
  // one straight afterwards keeps it from waiting on that panel and acting twice.
  row.when_closed(w);
  destroy();
}

void round_button::dump_fields(nlohmann::json& out) const {
  g_rb::dump_fields(out);
  dump_look(out);
}

}  // namespace tx
