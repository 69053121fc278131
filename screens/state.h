// The screens' globals: the how-to page shown.
#pragma once
#include <nlohmann/json.hpp>

#include "engine/core/world.h"

namespace tx::screens {

struct State {
  double page = 0;

  void dump_fields(nlohmann::json& out) const;
};

inline State& state(eng::World& w) { return w.state.get<State>(); }

}  // namespace tx::screens
