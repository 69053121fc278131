// Power-ups (bomb, help, extra time), token removal with score and effect, and the growth effect.
#include "puzzle/powerups.h"

#include "engine/render/gfx.h"
#include "engine/core/random.h"
#include "puzzle/board.h"
#include "puzzle/game_controller.h"
#include "puzzle/token.h"
#include "puzzle/value_supply.h"
#include "kit/draw_primitives.h"
#include "kit/sound.h"
#include "base/limit_var.h"
#include "puzzle/state.h"

namespace tx {

namespace {
// Runs the power-up buttons, takes tokens off the board and animates the ghost each removal
// leaves. A token's power-up reaches its button through destroy_token, which raises the quantity
// that on_release later spends. The bomb is split in two: with nothing selected the button only
// toggles bomb_active on the game, and the token pressed next does the removal and the payment.
struct KindEntry {
  int icon;
  double x_offset;
};
// Kinds 1 to 3; the buttons sit 50 pixels above the bottom.
constexpr KindEntry kKinds[4] = {{-1, 0}, {swf_bomb, 75}, {swf_help_pu, 200}, {swf_time, 325}};
constexpr eng::Colour kBadge = eng::rgb(0xFF0000);
constexpr eng::Colour kBadgeShadow = eng::rgb(0xC0C0C0);
}  // namespace

int powerup_icon(int kind) { return kind >= 1 && kind <= 3 ? kKinds[kind].icon : -1; }

// The draw is shifted down by 12 and held to 0 to 3, so 5 gives -7 and then 0, while 14 gives 2.
double draw_power_up_kind(eng::World& w) { return limit_var(w.random().whole(0, 15) - 12, 3, 0); }

powerup* find_powerup(eng::World& w, double kind) {
  powerup* found = nullptr;
  w.each<powerup>([&](powerup* p) {
    if (!found && p->my_number == kind) found = p;
  });
  return found;
}

void powerup::on_create() {
  g_rb::on_create();
  quantity = 0;
  // The number comes from how many buttons exist at creation, so the order of creation decides
  // which kind a button is. The clamp below keeps the table index within kinds 1 to 3.
  my_number = world().count<powerup>();
  const int k = int(limit_var(my_number, 3, 1));
  icon = kKinds[k].icon;
  x_offset = kKinds[k].x_offset;
  y_offset = -50;
  old_depth = depth;
  fade = 0;
}

void powerup::on_release(double, double) {
  eng::World& w = world();
  game* c = find_game(w);
  // Both active flags must be set, so nothing can be spent before the start panel has closed or
  // after the round has stopped.
  if (!c || g().active != 1 || c->active != 1 || quantity <= 0) return;
  play_sfx(w, sfx_click);
  if (icon == swf_time) {
    quantity -= 1;
    // Time above the maximum is lost: with a maximum of 120, 110 seconds become 120, not 125.
    c->time = limit_var(c->time + 15, c->max_time, 0);
    activated = 1;
  } else if (icon == swf_bomb) {
    if (c->addition == 0) {
      // Arming costs nothing and a second press disarms. The quantity drops in token::try_bomb,
      // once a token has been hit.
      c->bomb_active = c->bomb_active == 1 ? 0 : 1;
      return;
    }
    play_sfx(w, sfx_clear);
    quantity -= 1;
    activated = 1;
    // The selected tokens this total stood for all go in the walk below. A token that refills from
    // the stack during the walk starts unselected and is left alone.
    c->addition = 0;
    w.each<token>([](token* t) {
      if (t->selected == 1) destroy_token(*t);
    });
  } else if (icon == swf_help_pu) {
    // Help that is still running blocks another, and the quantity stays as it was.
    if (c->help_time != 0) return;
    // Help shortens with the rounds: 30 in round 1, 22 in round 5, and from round 9 on the lower
    // limit of 15.
    c->max_help_time = limit_var(32 - 2 * c->game_round, 30, 15);
    c->help_time = c->max_help_time;
    quantity -= 1;
    activated = 1;
  }
}

void powerup::on_draw() {
  Globals& g = this->g();
  eng::Gfx& gr = gfx();
  const double veil = alpha_veil;
  game* c = find_game(world());
  if (my_number == 1 && c && c->bomb_active == 1) {
    colour = g.c_background;
    gr.image(swf_circle, x, y, 1, 1, 0, g.c_foreground, 1);
  } else {
    colour = g.c_foreground;
  }
  // The dimming holds for this draw only; the saved value is put back after the base class has
  // drawn.
  if (quantity == 0 && size == 1) alpha_veil = 0.5;
  g_rb::on_draw();
  alpha_veil = veil;
  if (size > 1) {
    const double a = quantity > 0 ? 1 : 0.5;
    gr.image(swf_ring, x, y, 1, 1, 0, colour, a);
    gr.image(icon, x, y, 0.5, 0.5, image_angle, colour, a);
  }
  if (quantity > 0) {
    if (quantity_text_of_ != quantity) {
      quantity_text_of_ = quantity;
      quantity_text_ = std::to_string(static_cast<long long>(quantity));
    }
    gr.image(swf_circle, x + 40, y - 40, 0.3, 0.3, 0, kBadge, 1);
    gr.set_font(fnt_arial);
    gr.set_halign(eng::HAlign::Center);
    gr.set_valign(eng::VAlign::Middle);
    draw_text_shadow(gr, x + 40, y - 40, quantity_text_, 1, 1, eng::c_white, kBadgeShadow);
    gr.set_valign(eng::VAlign::Top);
  }
}

void powerup::dump_fields(nlohmann::json& out) const {
  g_rb::dump_fields(out);
  ENG_DUMP(out, my_number, quantity);
}

void destroy_token(token& t) {
  eng::World& w = t.world();
  puzzle::state(w).score += 10;
  // The refill has to come before t is destroyed, since it is created at t's position.
  if (t.my_number == kPlaceDrawn) new_from_stack(t);
  auto* e = w.create<token_growth>(t.x, t.y);
  e->my_value = t.my_value;
  e->colour = t.colour;
  // From alpha 1 the ghost is gone on its 13th step. The size goal of 1000 is out of reach by
  // then, so it grows until it vanishes.
  e->alpha_var = -0.08;
  e->size_obj = 1000;
  const double kind = t.power_up;
  t.destroy();
  if (kind > 0) {
    if (powerup* b = find_powerup(w, kind)) {
      b->quantity += 1;
      b->activated = 1;
    }
  }
}

void token_growth::on_create() {
  sprite = int(g().token_spr);
  depth = -26;
  image_xscale = image_yscale = size * g().token_size / 100;
}

void token_growth::on_step() {
  image_xscale = image_yscale = size * g().token_size / 100;
  approach(size, size_obj, size_var);
  alpha = limit_var(alpha + alpha_var, 1, 0);
  // The exact test works because limit_var stops alpha at 0.
  if (alpha == 0) destroy();
}

void token_growth::on_draw() {
  Globals& g = this->g();
  eng::Gfx& gr = gfx();
  const int img = int(g.token_spr);
  gr.set_halign(eng::HAlign::Center);
  gr.set_valign(eng::VAlign::Middle);
  gr.set_alpha(alpha);
  // Value 0 marks the ghost of the draw token, which shows a plus sign in place of a number.
  if (my_value == 0) {
    gr.image(img, x, y, size, size, 0, g.c_foreground, alpha);
    gr.image(img, x, y, 0.8 * size, 0.8 * size, 0, g.c_background, alpha);
    gr.set_font(fnt_coolvetica);
    draw_text_shadow(gr, x, y, "+", 1, 1, g.c_foreground, g.c_background, size);
  } else {
    if (value_text_of_ != my_value) {
      value_text_of_ = my_value;
      value_text_ = std::to_string(static_cast<long long>(my_value));
    }
    gr.image(img, x, y, size, size, 0, colour, alpha);
    gr.set_font(fnt_lobster);
    draw_text_shadow(gr, x, y, value_text_, 1, 1, eng::c_black, eng::c_white, size);
  }
  gr.set_alpha(1);
  gr.set_valign(eng::VAlign::Top);
}

void token_growth::dump_fields(nlohmann::json& out) const {
  Obj::dump_fields(out);
  ENG_DUMP(out, my_value, colour, size, size_obj, size_var, alpha, alpha_var);
}

}  // namespace tx
