// SDL2_mixer linked into the browser's program: a page cannot open libraries at run time.
#include "engine/audio/mixer_lib.h"

namespace eng {

const MixerLib* mixer_lib() {
  static const MixerLib lib = ENG_LIB_LINKED(MixerLib, ENG_MIXER_FUNCTIONS);
  return &lib;
}

}  // namespace eng
