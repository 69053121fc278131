// The composition of the layers' state and its dump.
#include "app/game_state.h"

namespace tx {

void put_game_state(eng::World& w, GameState& s) {
  w.state.put(&s.base);
  w.state.put(&s.services);
  w.state.put(&s.puzzle);
  w.state.put(&s.scores);
  w.state.put(&s.screens);
}

nlohmann::json dump_game_state(eng::World& w) {
  nlohmann::json j = dump_globals(G(w));
  services::state(w).dump_fields(j);
  puzzle::state(w).dump_fields(j);
  scores::state(w).dump_fields(j);
  screens::state(w).dump_fields(j);
  return j;
}

}  // namespace tx
