// The puzzle's globals as the state dump shows them.
#include "puzzle/state.h"

#include "engine/core/dump_fields.h"
#include "puzzle/game_record.h"

namespace tx::puzzle {

void State::dump_fields(nlohmann::json& out) const {
  ENG_DUMP(out, value_to_reach, game_mode, extra_data, score, lives, sums_made, result_recorded);
}

}  // namespace tx::puzzle
