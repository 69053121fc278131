// Writes a mono buffer as a 16-bit PCM WAV file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dsp.h"

namespace synth {

// The complete file image: 44-byte RIFF header followed by little-endian samples, rounded and clamped.
std::vector<std::uint8_t> encode_wav(const Buffer& samples);

// Writes through a temporary file and a rename, so an interrupted build never leaves a truncated sound
// that looks up to date. Returns false when the file cannot be written.
bool write_wav(const std::string& path, const Buffer& samples);

}  // namespace synth
