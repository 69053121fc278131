// The screens' globals as the state dump shows them.
#include "screens/state.h"

#include "engine/core/dump_fields.h"

namespace tx::screens {

void State::dump_fields(nlohmann::json& out) const { ENG_DUMP(out, page); }

}  // namespace tx::screens
