// Every layer's state, put together at the top: each layer reaches its own part through the world by its type, and
// the state dump shows them all as one object of globals, each under its own name.
#pragma once
#include <nlohmann/json.hpp>

#include "engine/core/world.h"
#include "base/globals.h"
#include "puzzle/state.h"
#include "scores/state.h"
#include "screens/state.h"
#include "services/state.h"

namespace tx {

struct GameState {
  Globals base;
  services::State services;
  puzzle::State puzzle;
  scores::State scores;
  screens::State screens;
};

// Puts each part of `s` into the world; `s` outlives it.
void put_game_state(eng::World& w, GameState& s);
// The globals as the state dump shows them, from every layer's part.
nlohmann::json dump_game_state(eng::World& w);

}  // namespace tx
