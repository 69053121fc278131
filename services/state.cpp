// The services' globals as the state dump shows them.
#include "services/state.h"

#include "engine/core/dump_fields.h"

namespace tx::services {

void State::dump_fields(nlohmann::json& out) const {
  ENG_DUMP(out, inter_count, bannerId, interLoading, playerID, prev_games, act_games);
}

}  // namespace tx::services
