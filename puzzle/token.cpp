// Token: glides to its place, toggles the selection, completes sums, deals from the draw token, draws itself.
#include "puzzle/token.h"

#include <cmath>
#include <cstdint>

#include "engine/render/gfx.h"
#include "engine/core/random.h"
#include "puzzle/board.h"
#include "puzzle/game_controller.h"
#include "puzzle/modes.h"
#include "puzzle/powerups.h"
#include "puzzle/value_supply.h"
#include "kit/draw_primitives.h"
#include "kit/sound.h"
#include "base/assets.h"
#include "base/limit_var.h"
#include "puzzle/state.h"

namespace tx {

namespace {
// Gives tokens their movement, touch handling and drawing. A press on the draw token deals; a
// press on another token toggles its selection or, with the bomb armed, removes it. The game's
// addition holds the total of the selected values, and reaching the target sends every selected
// token through destroy_token. Places are numbers in my_number: whoever changes one calls
// locate_token_n, and on_step then carries the token there. Selecting and dealing wait while a
// token is moving.
constexpr eng::Colour kBlue = eng::rgb(0x0000FF);
constexpr int kDepthMoving = -26;

// A sum is complete: every selected token goes, scored.
void complete_sum(eng::World& w, game& c) {
  puzzle::State& ps = puzzle::state(w);
  play_sfx(w, sfx_clear);
  c.hint_active = 0;
  c.addition = 0;
  c.hint_wait = c.hint_wait_max;
  const ModeRow& mode = mode_row(ps.game_mode);
  if (mode.extra == Extra::sums) ps.extra_data += 1;
  ps.sums_made += 1;
  // The walk covers all tokens because hint highlights are cleared on unselected ones too. Refills
  // created on the way start unselected and so survive it.
  w.each<token>([&](token* t) {
    t->bright = 0;
    if (t->selected == 1) {
      // The gain is paid per token: at 1 second each, a sum of three tokens adds 3 seconds, up to
      // the round's maximum.
      if (mode.seconds_per_token > 0) c.time = std::min(c.time + mode.seconds_per_token, c.max_time);
      destroy_token(*t);
    }
  });
}
}  // namespace

// The 24 bits fit a double exactly, so a colour survives the stack unchanged: red 1, green 2, blue
// 3 give 66051.
double colour_number(eng::Colour c) { return double((uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b); }
// Negative numbers are raised to 0 first, as converting them to an unsigned type is undefined.
eng::Colour number_colour(double n) { return eng::rgb(uint32_t(std::max(0.0, n))); }

// Within one step of the goal v takes the goal's exact value, which is why callers may compare the
// two with ==.
void approach(double& v, double goal, double step) {
  // A small tolerance keeps sums of 0.2 steps from stopping a hair short of their goal.
  if (std::fabs(goal - v) <= step + 1e-9) v = goal;
  else v += goal > v ? step : -step;
}

token* find_token(eng::World& w, double place) {
  token* found = nullptr;
  w.each<token>([&](token* t) {
    if (!found && t->my_number == place) found = t;
  });
  return found;
}

double how_many_tokens(eng::World& w) {
  double n = 0;
  w.each<token>([&n](token* t) {
    if (t->my_number != kPlaceDraw) ++n;
  });
  return n;
}

double token_moving(eng::World& w) {
  double m = 0;
  w.each<token>([&m](token* t) {
    if (t->moving == 1) m = 1;
  });
  return m;
}

// Creation has already numbered and placed the token by count, so both are done again for the
// incoming place. Starting at size 0.1, it grows for six steps to 1.2 before it begins to travel.
token* deal_incoming(token& draw_token) {
  token* t = draw_token.world().create<token>(draw_token.x, draw_token.y);
  t->size = 0.1;
  t->my_number = kPlaceIncoming;
  locate_token_n(*t);
  return t;
}

void token::on_create() {
  eng::World& w = world();
  Globals& g = G(w);
  puzzle::State& ps = puzzle::state(w);
  const double S = g.token_size;
  sprite = int(g.token_spr);
  counter = 0;
  goal_x = x;
  goal_y = y;
  bright = 0;
  x_inc = y_inc = S / 2;
  alpha = 1;
  alpha_var = 0;
  my_number = w.count<token>();
  my_value = 0;
  // Value, power-up and colour are drawn in this order from the seeded generator; swapping them
  // would change the deal a seed produces. The number is set and the value zeroed first because
  // get_value walks the tokens, and this one must not add to the rest.
  my_value = get_value(w);
  power_up = 0;
  if (mode_row(ps.game_mode).power_ups && my_number != kPlaceDraw) power_up = draw_power_up_kind(w);
  locate_token_n(*this);
  moving = 1;
  depth = -int(my_number);
  selected = 0;
  size = 1;
  size_obj = 1;
  colour = g.c_row[size_t(w.random().whole(0, 4))];
  image_xscale = image_yscale = size * S / 100;
}

void token::relocate() { locate_token_n(*this); }

void token::on_step() {
  eng::World& w = world();
  Globals& g = G(w);
  image_xscale = image_yscale = size * g.token_size / 100;
  counter = limit_var(counter - 1, 255, 0);

  game* c = find_game(w);
  // The counter starts at 0, so a highlighted token sends out a ghost at once and then one every
  // frame_rate steps.
  if (c && g.active == 1 && c->active == 1 && bright == 1 && counter == 0) {
    auto* e = w.create<token_growth>(x, y);
    e->depth = depth + 1;
    // Value 0 tells the ghost to draw the plus sign of the draw token.
    e->my_value = my_number == kPlaceDraw ? 0 : my_value;
    e->colour = colour;
    e->alpha_var = -0.04;
    e->size_var = 0.1;
    e->size_obj = 1000;
    counter = w.frame_rate;
  }

  // Each step assumes movement until the token is found at its goal with its size settled. A
  // resting token given a new goal first swells to 1.2, then glides, and on arrival is sent back
  // to size 1.
  moving = 1;
  if (x != goal_x || y != goal_y) size_obj = 1.2;
  if (size == size_obj) {
    approach(x, goal_x, x_inc);
    approach(y, goal_y, y_inc);
    if (x == goal_x && y == goal_y) {
      size_obj = 1;
      moving = 0;
    }
    if (my_number == kPlaceIncoming && moving == 0) {
      // The old drawn token is looked up before this one takes over its number, or the search
      // could return this token itself.
      if (token* old = find_token(w, kPlaceDrawn)) {
        if (c) {
          // Value, colour and power-up go on in this order; pop_stack_entry takes them off in
          // reverse. The two must change together.
          c->stack.push_back(old->my_value);
          c->stack.push_back(colour_number(old->colour));
          c->stack.push_back(old->power_up);
        }
        // Destroyed directly and not through destroy_token, as a token put on the stack earns no
        // score and leaves no ghost.
        old->destroy();
      }
      my_number = kPlaceDrawn;
    }
  }
  depth = moving == 1 ? kDepthMoving : -int(my_number);
  approach(size, size_obj, 0.2);
  alpha = limit_var(alpha + alpha_var, 1, 0);
  if (alpha == 0) destroy();
}

bool token::focusable() const {
  if (!visible || alpha_var < 0 || my_number < 1 || my_number > kPlaceDrawn) return false;
  return my_number == kPlaceDraw || is_front_free(world(), my_number) == 1;
}

void token::on_press(double, double) {
  game* c = find_game(world());
  if (!c || c->active != 1) return;
  // While something is moving, a press on the draw token falls through to try_select, which
  // refuses it for the same reason.
  if (my_number == kPlaceDraw && token_moving(world()) == 0) deal_from_draw_token(*c);
  else try_select(*c);
  try_bomb(*c);
}

void token::deal_from_draw_token(game& c) {
  eng::World& w = world();
  play_sfx(w, sfx_tap);
  c.hint_active = 0;
  w.each<token>([](token* t) {
    t->selected = 0;
    t->bright = 0;
  });
  c.addition = 0;
  c.hint_wait = c.hint_wait_max;
  // With a free place below the draw token's, the drawn token moves there and the stack refills
  // the drawn place. A new token is dealt only if the stack had nothing to give or the board has
  // no room.
  const double F = last_free_place(w);
  token* drawn = find_token(w, kPlaceDrawn);
  if (drawn && F < kPlaceDraw) {
    drawn->my_number = F;
    locate_token_n(*drawn);
    // The drawn token has a new goal but has not moved yet, so the refill appears where it still
    // lies.
    new_from_stack(*drawn);
  }
  if (!find_token(w, kPlaceDrawn) || F >= kPlaceDraw) deal_incoming(*this);
}

void token::try_select(game& c) {
  eng::World& w = world();
  const double T = puzzle::state(w).value_to_reach;
  // Selection is shut while the bomb is armed, and the bomb arms only at addition 0. A bombed
  // token is thus unselected, and try_bomb need not correct the total.
  if (is_front_free(w, my_number) != 1 || token_moving(w) != 0 || c.bomb_active == 1) return;
  // With target 11 and 8 selected, a 4 is refused and a 3 completes the sum. Deselecting skips
  // this check.
  if (selected != 1 && c.addition + my_value > T) return;
  play_sfx(w, sfx_tap);
  if (selected == 1) {
    selected = 0;
    c.addition -= my_value;
  } else {
    selected = 1;
    c.addition += my_value;
  }
  if (c.addition == T) complete_sum(w, c);
}

void token::try_bomb(game& c) {
  eng::World& w = world();
  // try_select runs first in the same press and may have completed a sum with this token, hence
  // the test for alive.
  if (!alive() || my_number == kPlaceDraw || c.bomb_active != 1 || is_front_free(w, my_number) != 1) return;
  play_sfx(w, sfx_clear);
  c.bomb_active = 0;
  c.hint_active = 0;
  if (powerup* b = find_powerup(w, 1)) {
    b->quantity -= 1;
    b->activated = 1;
  }
  destroy_token(*this);
}

// The text is rebuilt only when the value differs from the one last written, since new_from_stack
// sets my_value after creation.
const std::string& token::value_text() {
  if (value_text_of_ != my_value) {
    value_text_of_ = my_value;
    value_text_ = std::to_string(static_cast<long long>(my_value));
  }
  return value_text_;
}

void token::draw_face(double scale) {
  eng::World& w = world();
  Globals& g = G(w);
  eng::Gfx& gr = gfx();
  const int img = int(g.token_spr);
  if (selected == 1) gr.image(img, x, y, scale * 1.2, scale * 1.2, 0, eng::c_white, 0.4);
  gr.image(img, x, y, scale, scale, 0, colour, alpha);
  gr.set_font(fnt_lobster);
  gr.set_alpha(alpha);
  const bool light = selected == 1 || bright == 1;
  const eng::Colour face = light ? eng::c_white : eng::c_black;
  const eng::Colour shade = light ? eng::c_black : eng::c_white;
  game* c = find_game(w);
  // Numbers and icons show only during play, so the board cannot be read behind the start panel.
  if (c && g.active == 1 && c->active == 1) {
    if (power_up == 0) {
      draw_text_shadow(gr, x, y, value_text(), 2, 2, face, shade, size);
    } else {
      draw_text_shadow(gr, x, y - 10, value_text(), 2, 2, face, shade, 0.8 * size);
      const int icon = powerup_icon(int(power_up));
      const double s = 0.3 * scale;
      gr.image(icon, x + 1, y + 31, s, s, 0, eng::c_white, alpha);
      gr.image(icon, x, y + 30, s, s, 0, eng::c_black, alpha);
    }
  }
  gr.set_alpha(1);
  // A dark layer marks tokens that are covered and cannot be taken.
  if (is_front_free(w, my_number) != 1) gr.image(img, x, y, scale * 1.02, scale * 1.02, 0, eng::c_black, 0.4);
  if (selected == 1) gr.image(img, x, y, scale, scale, 0, kBlue, 0.4);
}

void token::on_draw() {
  Globals& g = this->g();
  eng::Gfx& gr = gfx();
  const double scale = image_xscale;
  gr.set_halign(eng::HAlign::Center);
  gr.set_valign(eng::VAlign::Middle);
  if (my_number == kPlaceDraw) {
    const int img = int(g.token_spr);
    gr.image(img, x, y, scale, scale, 0, g.c_foreground, 1);
    gr.image(img, x, y, scale * 0.8, scale * 0.8, 0, g.c_background, 1);
    gr.set_font(fnt_coolvetica);
    gr.set_colour(g.c_foreground);
    gr.text(x, y, "+");
  } else {
    draw_face(scale);
  }
  gr.set_valign(eng::VAlign::Top);
}

void token::dump_fields(nlohmann::json& out) const {
  Obj::dump_fields(out);
  ENG_DUMP(out, my_number, my_value, colour, power_up, selected, bright, moving, goal_x, goal_y, x_inc, y_inc, size,
           size_obj, alpha, alpha_var, counter);
  // Whether a touch can take it: nothing lies over it. The outside sees the board as the player does.
  out["front_free"] = is_front_free(world(), my_number);
}

}  // namespace tx
