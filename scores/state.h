// The scores' globals: the shape and rows of the local tables and the global and personal ones last fetched, the
// player's name (and the last one uploaded), whether the leaderboard answers, and the daily deal being played.
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/grid.h"
#include "engine/core/world.h"

namespace tx::scores {

struct State {
  double hs_lists = 3, hs_elements = 3;
  std::vector<eng::Grid> lhs, ghs;
  eng::Grid puhs;
  std::string name = "VORN games", last_name = "VORN games";
  double connected = 0;
  // The daily deal being played (its id, YYYYMMDD; 0 for any other game) and whether it is only practice (the
  // day's deal was played already).
  double daily_deal = 0;
  double daily_practice = 0;

  // The tables as rows of cells, the rest under their own names.
  void dump_fields(nlohmann::json& out) const;
};

inline State& state(eng::World& w) { return w.state.get<State>(); }

}  // namespace tx::scores
