// The puzzle's globals: the game being played (its mode and target, what it counts beside the score, the score and
// lives, the sums made, whether its result is recorded) and the record of its inputs.
#pragma once
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/core/world.h"

namespace tx {
struct GameRecord;
}

namespace tx::puzzle {

struct State {
  double value_to_reach = 11;
  double game_mode = 3;
  double extra_data = 0;
  double score = 0;
  double lives = 0;
  // Sums completed this game (every mode), and whether the end page has recorded it.
  double sums_made = 0;
  double result_recorded = 0;
  // The inputs of the game being played or last played (puzzle/game_record.h).
  std::shared_ptr<GameRecord> record;

  void dump_fields(nlohmann::json& out) const;
};

inline State& state(eng::World& w) { return w.state.get<State>(); }

}  // namespace tx::puzzle
