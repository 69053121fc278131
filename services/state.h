// The services' globals: the interstitial count and whether one is loading, the banner's ad unit, the analytics
// player number and the maker channel's game counts.
#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/world.h"

namespace tx::services {

struct State {
  double inter_count = 3;
  std::string bannerId;
  double interLoading = 0;
  double playerID = -1;
  double prev_games = 5, act_games = 5;

  void dump_fields(nlohmann::json& out) const;
};

inline State& state(eng::World& w) { return w.state.get<State>(); }

}  // namespace tx::services
