// The voices that effects and music are played on; each renders one note, tail included, ending in silence.
#pragma once

#include <cstdint>

#include "dsp.h"

namespace synth {

// Soft bell: a fundamental with two quickly fading inharmonic partials. `ring` is the decay time constant.
Buffer chime(double hz, double length, double ring);

// Electric-piano-like FM tone with a bright, fast-fading attack; `hold` is the time until the key lets go.
Buffer epiano(double hz, double hold);

// Round plucked bass: the upper harmonics fade first, so it thumps and then hums.
Buffer bass(double hz, double hold);

// Slow, detuned, mellow chord tone; `seed` picks the start phases so stacked pads do not phase-lock.
Buffer pad(double hz, double hold, std::uint64_t seed);

// Wooden mallet lead (marimba-like), short ring that lengthens with the note.
Buffer mallet(double hz, double hold);

// Breathy sustained lead with a late, gentle vibrato.
Buffer flute(double hz, double hold);

// Soft drums.
Buffer kick();
Buffer rim(std::uint64_t seed);
Buffer shaker(std::uint64_t seed);

}  // namespace synth
