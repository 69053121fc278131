// Value supply: the inputs of the value rules from the board, and the stack's way back onto the drawn place.
#include "puzzle/value_supply.h"

#include "engine/core/random.h"
#include "puzzle/board.h"
#include "puzzle/game_controller.h"
#include "puzzle/token.h"
#include "puzzle/state.h"

namespace tx {

// Gathers what the value rules need from the board and brings stacked tokens back. The rest sums
// the places below the draw token, while the token count leaves out only the draw token itself.
// Stack entries are three numbers each, pushed by token::on_step.
ValueInputs value_inputs(eng::World& w) {
  const Globals& g = G(w);
  const puzzle::State& ps = puzzle::state(w);
  ValueInputs in;
  in.target = ps.value_to_reach;
  in.active = g.active;
  in.mode = ps.game_mode;
  w.each<token>([&in](token* t) {
    if (t->my_number != kPlaceDraw) in.tokens += 1;
    if (t->my_number < kPlaceDraw) in.rest += t->my_value;
    if (t->my_number == 10 && in.front_value < 0) in.front_value = t->my_value;
  });
  return in;
}

double get_value(eng::World& w) { return pick_value(value_inputs(w), w.random()); }

void reset_random_cheater(eng::World& w, uint64_t game_seed, int round) { w.random().seed_round(game_seed, round); }

bool pop_stack_entry(std::vector<double>& stack, double& value, double& colour, double& power_up) {
  // Fewer than three numbers make no entry; the stack and the outputs stay untouched.
  if (stack.size() < 3) return false;
  power_up = stack.back();
  stack.pop_back();
  colour = stack.back();
  stack.pop_back();
  value = stack.back();
  stack.pop_back();
  return true;
}

token* new_from_stack(token& current) {
  eng::World& w = current.world();
  game* c = find_game(w);
  if (!c || c->stack.size() < 3) return nullptr;
  // Creation also draws a random value and colour. They are overwritten below, but the generator
  // has moved on.
  token* t = w.create<token>(current.x, current.y);
  t->my_number = kPlaceDrawn;
  // The token already lies in its place, so it does not count as moving and hold up the next
  // press.
  t->moving = 0;
  locate_token_n(*t);
  double value = 0, colour = 0, power = 0;
  pop_stack_entry(c->stack, value, colour, power);
  t->power_up = power;
  t->colour = number_colour(colour);
  t->my_value = value;
  return t;
}

}  // namespace tx
