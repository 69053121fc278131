// Hints: a depth-first walk over the free places in ascending order; the draw token when nothing adds up.
#include "puzzle/hints.h"

#include "puzzle/game_controller.h"
#include "puzzle/token.h"
#include "puzzle/state.h"

namespace tx {

namespace {

void build_order(HintBoard& b) {
  b.order_n = 0;
  for (int p = 1; p <= kPlaceDrawn; ++p)
    if (p != kPlaceDraw && b.usable(p)) b.order[size_t(b.order_n++)] = p;
}

// The path continues with the k-th usable place. The plain walk tries every free place after the last token,
// empty ones included; an empty free place leads on to the next usable token, and a branch that failed
// once fails again (it leaves no highlight), so trying each usable place once, in order, finds the same path.
double walk(HintBoard& b, int k, double sum) {
  const int p = b.order[size_t(k)];
  sum += b.value[size_t(p)];
  if (sum > b.target) return -1;
  b.bright[size_t(p)] = true;
  if (sum == b.target) return b.target;
  for (int j = k + 1; j < b.order_n; ++j)
    if (walk(b, j, sum) == b.target) return b.target;
  b.bright[size_t(p)] = false;
  return -1;
}

}  // namespace

double explore_branch(HintBoard& b, int from, double sum) {
  if (b.order_n < 0) build_order(b);
  if (from == kPlaceDraw) from = kPlaceDrawn;
  for (int k = 0; k < b.order_n; ++k)
    if (b.order[size_t(k)] >= from) return walk(b, k, sum);
  return 0;
}

double search_board(HintBoard& b) {
  if (b.order_n < 0) build_order(b);
  int k = 0, last_board = 0;
  for (; k < b.order_n && b.order[size_t(k)] <= 22; ++k) {
    last_board = b.order[size_t(k)];
    if (walk(b, k, 0) == b.target) return 1;
  }
  // The walk also starts from the drawn place when a free board place lies beyond the last usable one.
  if (k < b.order_n)
    for (int i = last_board + 1; i <= 22; ++i)
      if (is_front_free(b.occupied, i)) return walk(b, k, 0) == b.target ? 1 : 0;
  return 0;
}

double search_for_hint(eng::World& w) {
  game* c = find_game(w);
  if (!c || c->hint_active == 1) return -1;
  HintBoard b;
  b.target = puzzle::state(w).value_to_reach;
  bool any_moving = false;
  w.each<token>([&](token* t) {
    t->bright = 0;
    if (t->moving == 1) any_moving = true;
    const double p = t->my_number;
    if (p >= 1 && p < kPlaceCount && p == double(int(p)) && !b.tok[size_t(p)]) {
      b.tok[size_t(p)] = t;
      b.put(int(p), t->my_value);
    }
  });
  if (any_moving) return -1;
  if (search_board(b) == 1) {
    for (int p = 1; p < kPlaceCount; ++p)
      if (b.bright[size_t(p)] && b.tok[size_t(p)]) b.tok[size_t(p)]->bright = 1;
    return 1;
  }
  if (token* d = b.tok[kPlaceDraw]) d->bright = 1;
  c->hint_active = 1;
  return 0;
}

}  // namespace tx
