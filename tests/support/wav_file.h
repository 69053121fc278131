// Test fixture: writes a silent 8-bit mono WAV of a given length, so a played sound lasts a known time.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace tx_test {

inline void write_wav(const std::string& path, double seconds) {
  const uint32_t rate = 8000, n = uint32_t(seconds * rate);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
  auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + n);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate);
  u16(1);
  u16(8);
  std::fwrite("data", 1, 4, f);
  u32(n);
  for (uint32_t i = 0; i < n; ++i) std::fputc(128, f);
  std::fclose(f);
}

}  // namespace tx_test
