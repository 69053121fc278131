// The game's one-shot sound effects, each a short, soft, dry sound that starts and ends in silence.
#pragma once

#include "dsp.h"

namespace synth {

// Renders effect `id` (1, 2, 4, 10, 11, 12, 13, 14 or 16); any other id gives an empty buffer.
Buffer render_effect(int id);

}  // namespace synth
