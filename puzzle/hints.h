// Move search: the first combination of free tokens that adds up to the target, or the draw token as the hint.
#pragma once
#include <array>

#include "puzzle/board.h"

namespace tx {

class token;

// The board as the search sees it, built once per search so the walk allocates nothing.
struct HintBoard {
  std::array<token*, kPlaceCount> tok{};  // first token on each place, or nullptr
  std::array<double, kPlaceCount> value{};
  PlaceMask occupied{};
  std::array<bool, kPlaceCount> bright{};
  double target = 11;

  // Usable places (holding a token, free; 23 never) in ascending order; built on the first walk after a change.
  std::array<int, kPlaceCount> order{};
  int order_n = -1;

  // Marks a place as holding a token of that value (tests build boards this way).
  void put(int place, double v) {
    occupied[size_t(place)] = true;
    value[size_t(place)] = v;
    order_n = -1;
  }
  bool usable(int place) const { return occupied[size_t(place)] && is_front_free(occupied, place); }
};

// Returns target when the branch from `from` completed it (its tokens left bright), -1 when it cannot, 0 when no
// usable token is left at or after `from`.
double explore_branch(HintBoard& b, int from, double sum);
// The walk over a prepared board: 1 when a combination was found (left bright), 0 when none exists.
double search_board(HintBoard& b);
// 1 found (tokens highlighted), 0 none (the draw token highlighted), -1 did not search.
double search_for_hint(eng::World& w);

}  // namespace tx
