// The catalogue of the game's sound assets: which numbers exist, what kind each is, and how to make it.
#pragma once

#include <string>
#include <vector>

#include "dsp.h"

namespace synth {

struct SoundAsset {
  int id;
  bool music;
};

// Every asset the game plays; the build lists the same numbers as its outputs.
const std::vector<SoundAsset>& sound_assets();

// "snd_<id>.wav"
std::string sound_file_name(int id);

Buffer render_sound(const SoundAsset& asset);

}  // namespace synth
