// Token values: the biased draw with the completion and complement rules, and the stack of covered drawn tokens.
#pragma once
#include <vector>

#include "base/globals.h"
#include "puzzle/modes.h"

namespace tx {

class token;

// What the value rules look at, gathered from the world when a token is created.
struct ValueInputs {
  double target = 11;        // value_to_reach
  double active = 0;         // the global active
  double tokens = 0;         // how_many_tokens(), the new token included
  double mode = 3;           // game_mode
  double rest = 0;           // sum of my_value over the board tokens (places below 23)
  double front_value = -1;   // my_value of the token on place 10; -1 when none
};

// The value for one token. R provides whole(lo, hi) and real(high) as eng::Random does.
template <class R>
double pick_value(const ValueInputs& in, R& rnd) {
  const double T = in.target;
  double v = rnd.whole(1, 5);
  if (rnd.real(10) < 3) v += T - 6;
  if (in.active == 1 && in.tokens < 7 && (rnd.real(2) < 1 || in.tokens < 2) && mode_row(in.mode).values_make_up_rest &&
      in.rest > 0 && in.rest < T)
    v = T - in.rest;
  if (in.tokens > 22 && rnd.real(3) < 1 && in.front_value >= 0) v = T - in.front_value;
  return v;
}

ValueInputs value_inputs(eng::World& w);
double get_value(eng::World& w);
// At each round start: the round's own stream of the game's seed (round counted from 1).
void reset_random_cheater(eng::World& w, uint64_t game_seed, int round);

// Takes the top entry (value, colour, power-up) off the stack; false when it holds fewer than 3 numbers.
bool pop_stack_entry(std::vector<double>& stack, double& value, double& colour, double& power_up);
// Brings the top stack entry back onto the drawn place, at the current token's position; nullptr when none.
token* new_from_stack(token& current);

}  // namespace tx
