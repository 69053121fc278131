// SDL2_mixer looked up at run time.
#include "engine/audio/mixer_lib.h"

namespace eng {

const MixerLib* mixer_lib() { return open_lib_table<MixerLib>("libSDL2_mixer-2.0.so.0"); }

}  // namespace eng
