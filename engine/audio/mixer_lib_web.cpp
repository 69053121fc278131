// SDL2_mixer linked into the browser's program: a page cannot open libraries at run time.
#include "engine/audio/mixer_lib.h"

namespace eng {

const MixerLib* mixer_lib() {
  static const MixerLib lib{::Mix_OpenAudio, ::Mix_AllocateChannels, ::Mix_CloseAudio,
                            ::Mix_LoadWAV,   ::Mix_FreeChunk,        ::Mix_PlayChannel,
                            ::Mix_HaltChannel, ::Mix_Playing,        ::Mix_Volume};
  return &lib;
}

}  // namespace eng
