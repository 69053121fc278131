// The software pixel code against the blending rule worked out pixel by pixel, and its clipping and stretching.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/render/raster.h"

namespace {

using Surface = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

Surface make(int w, int h) {
  return Surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888), &SDL_FreeSurface);
}
uint32_t& at(SDL_Surface* s, int x, int y) {
  return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x];
}

// The rule, in real numbers: rgb = src * a + dst * (1 - a), alpha = a + dst_alpha * (1 - a).
uint32_t expected(uint32_t d, uint32_t s, int opacity) {
  const double a = (s >> 24) / 255.0 * opacity / 255.0;
  uint32_t out = 0;
  for (int shift : {0, 8, 16}) {
    const double v = ((s >> shift) & 0xFF) * a + ((d >> shift) & 0xFF) * (1 - a);
    out |= uint32_t(std::lround(v)) << shift;
  }
  return out | uint32_t(std::lround(255 * a + (d >> 24) * (1 - a))) << 24;
}

bool close(uint32_t got, uint32_t want) {
  for (int shift : {0, 8, 16, 24})
    if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 1) return false;
  return true;
}

// Rows of 13 pixels go through both the four-at-a-time path and the one-at-a-time tail.
TEST(Raster, BlitFollowsTheBlendRuleForEveryAlphaAndOpacity) {
  const int w = 13;
  Surface src = make(w, 256), dst = make(w, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < w; ++x) {
      // Alpha runs through every value down the rows; a few rows are wholly clear or opaque.
      const uint32_t a = (y % 7 == 0) ? 0 : (y % 7 == 1) ? 255 : uint32_t((y + 37 * x) & 0xFF);
      at(src.get(), x, y) = a << 24 | uint32_t(0x10 + 17 * x) << 16 | uint32_t(y) << 8 | uint32_t(255 - y);
    }
  for (int opacity : {255, 200, 128, 1}) {
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < w; ++x) at(dst.get(), x, y) = uint32_t(x * 19) << 24 | (0x00406080u + uint32_t(y));
    Surface before = make(w, 256);
    eng::raster::copy(before.get(), dst.get(), nullptr, 0, 0);
    eng::raster::blit(dst.get(), src.get(), nullptr, 0, 0, uint8_t(opacity));
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t want = expected(at(before.get(), x, y), at(src.get(), x, y), opacity);
        ASSERT_TRUE(close(at(dst.get(), x, y), want))
            << "opacity " << opacity << " at " << x << "," << y << ": got " << std::hex << at(dst.get(), x, y)
            << " want " << want;
      }
  }
}

TEST(Raster, FillsBlendEveryPixelOnceAndStayInTheClip) {
  Surface dst = make(40, 40);
  eng::raster::clear(dst.get(), eng::c_black, 255);
  const SDL_Rect clip{5, 5, 20, 20};
  SDL_SetClipRect(dst.get(), &clip);
  // A disc as a fan of thin triangles: a pixel blended twice on a shared edge would come out brighter.
  float fan[2 * 66];
  fan[0] = 15;
  fan[1] = 15;
  for (int i = 1; i < 66; ++i) {
    const double t = (i - 1) * 2 * 3.14159265358979 / 64;
    fan[2 * i] = float(15 + 12 * std::cos(t));
    fan[2 * i + 1] = float(15 + 12 * std::sin(t));
  }
  eng::raster::fill_fan(dst.get(), fan, 66, eng::rgb(0xFFFFFF), 128);
  eng::raster::fill_rect(dst.get(), -10, 30, 100, 100, eng::rgb(0xFF0000), 255);  // wholly outside the clip
  eng::raster::line(dst.get(), -50, 0, 100, 30, eng::rgb(0x00FF00), 255);
  SDL_SetClipRect(dst.get(), nullptr);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const uint32_t p = at(dst.get(), x, y) & 0xFFFFFF;
      const bool inside = x >= 5 && x < 25 && y >= 5 && y < 25;
      if (!inside) {
        ASSERT_EQ(p, 0u) << x << "," << y;
        continue;
      }
      if (p & 0x00FF00 && !(p & 0xFF0000)) continue;  // the line
      ASSERT_TRUE(p == 0 || p == 0x808080) << std::hex << p << " at " << std::dec << x << "," << y;
    }
  EXPECT_EQ(at(dst.get(), 15, 15) & 0xFFFFFF, 0x808080u);
}

TEST(Raster, AStretchedPartMeetsTheWholeStretchWithoutASeam) {
  Surface src = make(64, 48), whole = make(50, 37), parts = make(50, 37);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) at(src.get(), x, y) = 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8;
  eng::raster::stretch(whole.get(), src.get(), SDL_Rect{0, 0, 50, 37});
  eng::raster::stretch(parts.get(), src.get(), SDL_Rect{0, 0, 50, 20});
  eng::raster::stretch(parts.get(), src.get(), SDL_Rect{0, 20, 23, 17});
  eng::raster::stretch(parts.get(), src.get(), SDL_Rect{23, 20, 99, 99});  // reaching past the edge
  for (int y = 0; y < 37; ++y)
    for (int x = 0; x < 50; ++x) ASSERT_EQ(at(parts.get(), x, y), at(whole.get(), x, y)) << x << "," << y;
  // The corner takes the source's corner; in between, the source's ramp is followed (x 25 samples source x 32.14).
  EXPECT_EQ(at(whole.get(), 0, 0), 0xFF000000u);
  EXPECT_NEAR(int(at(whole.get(), 25, 0) >> 16 & 0xFF), 129, 1);
}

TEST(Raster, BlitClipsPartsThatReachOutsideEitherSurface) {
  Surface src = make(10, 10), dst = make(20, 20);
  eng::raster::clear(src.get(), eng::rgb(0xFFFFFF), 255);
  eng::raster::clear(dst.get(), eng::c_black, 255);
  const SDL_Rect part{-5, -5, 30, 30};  // bigger than the source on every side
  eng::raster::blit(dst.get(), src.get(), &part, -3, 5);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      // The source's (0,0) lands at (-3 + 5, 5 + 5).
      const bool lit = x >= 2 && x < 12 && y >= 10;
      ASSERT_EQ(at(dst.get(), x, y) & 0xFFFFFF, lit ? 0xFFFFFFu : 0u) << x << "," << y;
    }
  eng::raster::clear(dst.get(), eng::c_black, 255);
  eng::raster::blit(dst.get(), src.get(), &part, 10, -12);  // (15, -7): only its last three rows show, cut at x 20
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      ASSERT_EQ(at(dst.get(), x, y) & 0xFFFFFF, x >= 15 && y < 3 ? 0xFFFFFFu : 0u) << x << "," << y;
}

}  // namespace
