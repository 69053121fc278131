// The catalogue of the game's sound assets: which numbers exist, what kind each is, and how to make it.
#include "sounds.h"

#include "effects.h"
#include "music.h"

namespace synth {

const std::vector<SoundAsset>& sound_assets() {
  static const std::vector<SoundAsset> assets = {
      {0, true}, {1, false}, {2, false}, {3, true}, {4, false}, {10, false},
      {11, false}, {12, false}, {13, false}, {14, false}, {16, false}};
  return assets;
}

std::string sound_file_name(int id) { return "snd_" + std::to_string(id) + ".wav"; }

Buffer render_sound(const SoundAsset& asset) {
  return asset.music ? render_music(asset.id).samples : render_effect(asset.id);
}

}  // namespace synth
