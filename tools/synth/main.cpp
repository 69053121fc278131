// tollix_synth OUTDIR: writes every sound asset of the game into OUTDIR as snd_<N>.wav.
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "sounds.h"
#include "wav.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "tollix_synth: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }

  // The assets are independent, so they are made side by side; the two music tracks dominate the time.
  std::vector<std::future<bool>> jobs;
  for (const synth::SoundAsset& asset : synth::sound_assets())
    jobs.push_back(std::async(std::launch::async, [&dir, asset] {
      return synth::write_wav((dir / synth::sound_file_name(asset.id)).string(), synth::render_sound(asset));
    }));

  int status = 0;
  for (std::size_t i = 0; i < jobs.size(); ++i)
    if (!jobs[i].get()) {
      std::fprintf(stderr, "tollix_synth: cannot write %s\n",
                   (dir / synth::sound_file_name(synth::sound_assets()[i].id)).c_str());
      status = 1;
    }
  return status;
}
