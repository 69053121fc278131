// How long a sound file plays, from its headers alone.
#pragma once
#include <string>

namespace eng {

// Seconds of sound in a WAV file (data size / byte rate) or an Ogg Vorbis one (last granule position / rate); 0
// when the file is neither, or cannot be read.
double sound_length(const std::string& path);

}  // namespace eng
