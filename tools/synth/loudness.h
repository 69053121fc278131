// Integrated loudness (ITU-R BS.1770 K-weighting and gating) of a mono buffer that is played as a loop.
#pragma once

#include "dsp.h"

namespace synth {

// LUFS of `loop` played over and over: the filters are warmed up on the loop itself and the 400 ms
// gating blocks run across the seam, so the figure is the same wherever playback starts.
// Returns -70 (the absolute gate) for silence.
double loop_loudness(const Buffer& loop);

}  // namespace synth
