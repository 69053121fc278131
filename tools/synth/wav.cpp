// Writes a mono buffer as a 16-bit PCM WAV file.
#include "wav.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace synth {

namespace {

// Writes the low byte first whatever the host's byte order, as WAV requires, and drops bits above
// the lowest 16: 0x1234 goes out as 34 12.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// Low half first through put16, so the whole value is little-endian: 88200, which is 0x00015888,
// goes out as 88 58 01 00.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// The tag must have at least four characters; its terminating zero is not written.
void put_tag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

std::vector<std::uint8_t> encode_wav(const Buffer& samples) {
  const std::uint32_t data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::vector<std::uint8_t> out;
  out.reserve(44 + data_bytes);
  put_tag(out, "RIFF");
  // The RIFF size leaves out the tag and the size field themselves, hence 44 - 8 = 36 plus the
  // data; five samples give 46.
  put32(out, 36 + data_bytes);
  put_tag(out, "WAVE");
  put_tag(out, "fmt ");
  put32(out, 16);      // size of the format chunk
  put16(out, 1);       // PCM
  put16(out, 1);       // mono
  put32(out, kRate);
  put32(out, kRate * 2);  // bytes per second
  put16(out, 2);          // bytes per frame
  put16(out, 16);         // bits per sample
  put_tag(out, "data");
  put32(out, data_bytes);
  for (float s : samples) {
    // Scaling by 32767 keeps +1 and -1 symmetric; 0.5 becomes 16383.5, which lround takes away
    // from zero to 16384.
    long v = std::lround(static_cast<double>(s) * 32767.0);
    // This must come before the narrowing to 16 bits, or 2.0, scaled to 65534, would wrap round to
    // -2.
    v = std::clamp(v, -32768L, 32767L);
    put16(out, static_cast<std::uint32_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(v))));
  }
  return out;
}

bool write_wav(const std::string& path, const Buffer& samples) {
  const std::string temp = path + ".part";
  {
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    auto bytes = encode_wav(samples);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) return false;
  }
  // The inner block has ended, so the stream is closed before its file is renamed.
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace synth
