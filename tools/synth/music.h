// The two looping music tracks: 0 for the playing field, 3 for the menus.
#pragma once

#include "dsp.h"

namespace synth {

inline constexpr double kMusicLoudness = -14.0;  // LUFS
inline constexpr double kMusicCeiling = -1.0;    // dBFS

struct Track {
  Buffer samples;  // exactly one loop: sample 0 follows the last sample
  std::size_t bar_samples = 0;
  int bars = 0;
};

// Renders track `id` (0 or 3); any other id gives an empty track.
Track render_music(int id);

}  // namespace synth
