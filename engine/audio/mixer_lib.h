// SDL2_mixer, opened when the sound device is first opened (see shared_lib.h).
#pragma once
#include <SDL_mixer.h>

namespace eng {

struct MixerLib {
  decltype(&::Mix_OpenAudio) OpenAudio = nullptr;
  decltype(&::Mix_AllocateChannels) AllocateChannels = nullptr;
  decltype(&::Mix_CloseAudio) CloseAudio = nullptr;
  decltype(&::Mix_LoadWAV) LoadWAV = nullptr;
  decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
  decltype(&::Mix_PlayChannel) PlayChannel = nullptr;
  decltype(&::Mix_HaltChannel) HaltChannel = nullptr;
  decltype(&::Mix_Playing) Playing = nullptr;
  decltype(&::Mix_Volume) Volume = nullptr;
};

// The library's functions, or nullptr when it cannot be opened. Safe from any thread; opened once.
const MixerLib* mixer_lib();

}  // namespace eng
