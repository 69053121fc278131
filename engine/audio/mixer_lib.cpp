// SDL2_mixer looked up at run time.
#include "engine/audio/mixer_lib.h"

#include "engine/core/shared_lib.h"

namespace eng {

const MixerLib* mixer_lib() {
  static const MixerLib* const lib = [] () -> const MixerLib* {
    static const SharedLib so("libSDL2_mixer-2.0.so.0");
    static MixerLib m;
    const bool ok = so.get(m.OpenAudio, "Mix_OpenAudio") && so.get(m.AllocateChannels, "Mix_AllocateChannels") &&
                    so.get(m.CloseAudio, "Mix_CloseAudio") && so.get(m.LoadWAV, "Mix_LoadWAV") &&
                    so.get(m.FreeChunk, "Mix_FreeChunk") && so.get(m.PlayChannel, "Mix_PlayChannel") &&
                    so.get(m.HaltChannel, "Mix_HaltChannel") && so.get(m.Playing, "Mix_Playing") &&
                    so.get(m.Volume, "Mix_Volume");
    return ok ? &m : nullptr;
  }();
  return lib;
}

}  // namespace eng
