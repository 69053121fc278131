// The resampler's vector rows give exactly the scalar rows' pixels, over sizes, mirrors, tints, fades and edges.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/render/gfx_impl.h"

namespace {

// Flat areas, a soft edge into transparency, a gradient and noise: every branch of the blend has pixels to make.
SDL_Surface* test_picture(int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  // The fixed seed gives the same noise on each run, so a mismatch can be reproduced.
  std::mt19937 noise(3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Alpha depends on the column. At w = 40, columns 0 to 7 are clear, column 8 gets 0, column
      // 9 gets 127 and the rest are opaque. At w = 1 both limits are 0, so the single column stays
      // opaque.
      uint32_t a = 255, r = 200, g = 40, b = 90;
      if (x < w / 5)
        a = 0;
      else if (x < w / 4)
        a = uint32_t(255 * (x - w / 5) / std::max(1, w / 4 - w / 5));
      if (y > h / 2) r = uint32_t(255 * x / w), g = uint32_t(255 * y / h);
      // The noise replaces alpha, red and blue but leaves green on its gradient, so hidden or
      // half-clear texels carry strong colours that a wrong blend would let through.
      if (y > 3 * h / 4 && x > w / 2) a = noise() & 0xFF, r = noise() & 0xFF, b = noise() & 0xFF;
      // The pitch is in bytes and may include padding, so it is divided by 4 to step over rows of
      // 32-bit pixels.
      static_cast<uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] = a << 24 | r << 16 | g << 8 | b;
    }
  return s;
}

struct Case {
  const char* name;
  int src_w, src_h, w, h;
  bool flip_x, flip_y;
  eng::Colour tint;
  uint8_t alpha;
  bool smooth;
};

const Case kCases[] = {
    {"enlarged", 40, 30, 131, 97, false, false, {255, 255, 255}, 255, true},
    {"shrunk", 120, 90, 71, 50, false, false, {255, 255, 255}, 255, true},
    {"mirrored across", 40, 30, 90, 70, true, false, {255, 255, 255}, 255, true},
    {"mirrored both ways", 40, 30, 90, 70, true, true, {255, 255, 255}, 255, true},
    {"tinted and faded", 40, 30, 100, 80, false, false, {180, 90, 255}, 140, true},
    {"nearest texel", 40, 30, 100, 80, false, false, {255, 255, 255}, 255, false},
    {"narrower than four columns", 40, 30, 3, 40, false, false, {255, 255, 255}, 255, true},
    {"five columns", 7, 5, 5, 9, false, false, {255, 255, 255}, 200, true},
    {"one texel wide", 1, 20, 13, 30, false, false, {255, 255, 255}, 255, true},
};

// Copies the visible columns row by row and leaves out the padding, whose contents could differ
// between two equal pictures.
std::vector<uint32_t> pixels(SDL_Surface* s) {
  std::vector<uint32_t> out;
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x) out.push_back(static_cast<uint32_t*>(s->pixels)[y * (s->pitch / 4) + x]);
  return out;
}

TEST(Resample, VectorRowsArePixelForPixelTheScalarRows) {
  for (const Case& c : kCases) {
    SDL_Surface* src = test_picture(c.src_w, c.src_h);
    // Index 0 holds the scalar result and index 1 the vector one, both made from the same source
    // surface.
    std::vector<uint32_t> got[2];
    for (int vectors = 0; vectors < 2; ++vectors) {
      eng::set_resample_vectors(vectors == 1);
      SDL_Surface* whole =
          eng::prepare_surface(src, c.w, c.h, 0, c.flip_x, c.flip_y, c.tint, c.alpha, nullptr, c.smooth);
      ASSERT_NE(whole, nullptr) << c.name;
      got[vectors] = pixels(whole);
      SDL_FreeSurface(whole);
      // Blended onto a target through a part of the box, as a draw reaching past the screen is.
      SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, c.w, c.h, 32, SDL_PIXELFORMAT_ARGB8888);
      SDL_FillRect(dst, nullptr, 0xFF336699u);
      // For the 131 by 97 box the part starts at 43, 24 and measures 88 by 73, so it ends exactly
      // at the right and bottom edges.
      const SDL_Rect part{c.w / 3, c.h / 4, c.w - c.w / 3, c.h - c.h / 4};
      eng::resample_onto(dst, src, c.w, c.h, 0, c.flip_x, c.flip_y, c.tint, c.alpha, part, 0, 0, c.smooth);
      std::vector<uint32_t> onto = pixels(dst);
      // The blended target follows the whole picture in one list, so a single comparison covers
      // both routes, including the target pixels outside the part, which must keep their fill.
      got[vectors].insert(got[vectors].end(), onto.begin(), onto.end());
      SDL_FreeSurface(dst);
    }
    // The switch outlives the loop, so it is turned on again before the next case or test.
    eng::set_resample_vectors(true);
    EXPECT_EQ(got[0], got[1]) << c.name;
    SDL_FreeSurface(src);
  }
}

}  // namespace
