// How long a sound file plays, read from its headers alone, for the device-free twin of the mixer.
#include "engine/audio/sound_length.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace eng {

namespace {

uint32_t le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

// Seconds of sound in a WAV file, from its RIFF header alone: data size / byte rate. 0 when it is not a WAV.
double wav_length(std::FILE* f) {
  double seconds = 0;
  unsigned char head[12];
  uint32_t byte_rate = 0;
  if (std::fread(head, 1, 12, f) == 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0) {
    std::fseek(f, 0, SEEK_END);
    long file_size = std::ftell(f);
    long pos = 12;
    // Chunks other than "fmt " and "data" (LIST, fact ...) are skipped; the count bounds a file of tiny chunks.
    for (int chunk = 0; chunk < 64 && pos + 8 <= file_size; ++chunk) {
      unsigned char ch[8];
      if (std::fseek(f, pos, SEEK_SET) != 0 || std::fread(ch, 1, 8, f) != 8) break;
      uint32_t size = le32(ch + 4);
      if (std::memcmp(ch, "fmt ", 4) == 0) {
        unsigned char fmt[16];
        if (size < 16 || std::fread(fmt, 1, 16, f) != 16) break;
        byte_rate = le32(fmt + 8);
      } else if (std::memcmp(ch, "data", 4) == 0) {
        // Streamed files carry 0xFFFFFFFF here; the bytes really present count.
        long present = file_size - (pos + 8);
        double bytes = std::min<double>(size, present > 0 ? present : 0);
        if (byte_rate > 0) seconds = bytes / byte_rate;
        break;
      }
      pos += 8 + static_cast<long>(size) + (size & 1);  // chunks are padded to even sizes
    }
  }
  return seconds;
}

uint64_t le64(const unsigned char* p) { return le32(p) | (uint64_t{le32(p + 4)} << 32); }

// Seconds of an Ogg Vorbis file: the granule position (samples) of its last page over the rate in its identification
// header. Both are exact, so a WAV and its Ogg Vorbis copy play the same number of frames. 0 when it is not one.
double ogg_length(std::FILE* f) {
  constexpr long kMostBytes = 64L << 20;
  if (std::fseek(f, 0, SEEK_END) != 0) return 0;
  const long size = std::ftell(f);
  if (size < 28 || size > kMostBytes || std::fseek(f, 0, SEEK_SET) != 0) return 0;
  std::vector<unsigned char> d(static_cast<size_t>(size));
  if (std::fread(d.data(), 1, d.size(), f) != d.size() || std::memcmp(d.data(), "OggS", 4) != 0) return 0;
  // The identification packet opens the first page: "\x01vorbis", version (4 bytes), channels (1), rate (4).
  const size_t first_page_end = std::min<size_t>(d.size(), 27 + 255 + 255 * 255);
  uint32_t rate = 0;
  for (size_t i = 27; i + 16 <= first_page_end; ++i)
    if (std::memcmp(&d[i], "\x01vorbis", 7) == 0) {
      rate = le32(&d[i + 12]);
      break;
    }
  if (rate == 0) return 0;
  // The last page that ends a packet carries the sample count; a page with none carries all ones.
  for (size_t p = d.size() - 27 + 1; p-- > 0;)
    if (std::memcmp(&d[p], "OggS", 4) == 0 && d[p + 4] == 0) {
      const uint64_t granule = le64(&d[p + 6]);
      if (granule != ~uint64_t{0}) return static_cast<double>(granule) / rate;
    }
  return 0;
}

}  // namespace

double sound_length(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  double seconds = wav_length(f);
  if (seconds == 0) seconds = ogg_length(f);
  std::fclose(f);
  return seconds;
}

}  // namespace eng
