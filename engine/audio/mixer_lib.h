// SDL2_mixer, opened when the sound device is first opened (see shared_lib.h).
#pragma once
#include <SDL_mixer.h>

#include "engine/core/lib_table.h"

#define ENG_MIXER_FUNCTIONS(F)                                                                         \
  F(Mix_, OpenAudio) F(Mix_, AllocateChannels) F(Mix_, CloseAudio) F(Mix_, LoadWAV) F(Mix_, FreeChunk) \
  F(Mix_, PlayChannel) F(Mix_, HaltChannel) F(Mix_, Playing) F(Mix_, Volume)

namespace eng {

ENG_LIB_TABLE(MixerLib, ENG_MIXER_FUNCTIONS);

// The library's functions, or nullptr when it cannot be opened. Safe from any thread; opened once.
const MixerLib* mixer_lib();

}  // namespace eng
