// The pixel pool hands freed blocks out again only to requests they fit, holds no more than its room, and SDL's
// surfaces drawn through it keep their pixels; rasters turned from ABGR in place match SDL's own conversion.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>

#include "engine/render/gfx_impl.h"
#include "engine/render/pixel_pool.h"

namespace {

constexpr size_t kBlock = size_t(256) << 10;

TEST(PixelPool, HandsAFreedBlockAsItIsOnlyToARequestItFitsElseResized) {
  struct Case {
    size_t request;
    bool as_it_is;
  };
  const Case cases[] = {
      {kBlock, true},          // the same size
      {kBlock - 4096, true},   // a little smaller
      {kBlock / 2 + 1, true},  // half the block is still in use
      {kBlock / 3, false},     // most of it would be held for nothing: cut
      {kBlock + 8192, false},  // larger than it: grown
  };
  for (const Case& c : cases) {
    eng::PixelPool pool;
    pool.set_room(size_t(64) << 20, 0);
    void* p = std::malloc(kBlock);
    static_cast<char*>(p)[100] = 7;
    pool.give(p);
    char* q = static_cast<char*>(pool.take(c.request));
    ASSERT_TRUE(q);
    if (c.as_it_is) {
      EXPECT_EQ(q, p) << "request of " << c.request << " bytes";
    }
    const eng::PixelPool::Stats s = pool.stats();
    EXPECT_EQ(s.reused, c.as_it_is ? 1 : 0) << "request of " << c.request << " bytes";
    EXPECT_EQ(s.resized, c.as_it_is ? 0 : 1) << "request of " << c.request << " bytes";
    EXPECT_EQ(s.fresh, 0);
    EXPECT_EQ(s.held, 0u);
    EXPECT_EQ(q[100], 7) << "a resized block keeps what it held";
    q[c.request - 1] = 1;  // all of the request is there
    std::free(q);
    // With nothing kept, a request is a new block.
    std::free(pool.take(kBlock));
    EXPECT_EQ(pool.stats().fresh, 1);
  }
}

TEST(PixelPool, HoldsNoMoreThanItsRoomLetsTheLeastRecentGoFirst) {
  eng::PixelPool pool;
  pool.set_room(3 * kBlock + kBlock / 2, 0);  // three blocks, whatever the heap adds to each
  void* first = std::malloc(kBlock);
  void* second = std::malloc(kBlock);
  void* third = std::malloc(kBlock);
  void* fourth = std::malloc(kBlock);
  for (void* p : {first, second, third, fourth}) pool.give(p);
  EXPECT_LE(pool.stats().held, 3 * kBlock + kBlock / 2);
  EXPECT_EQ(pool.stats().released, 1);

  // Less room frees at once; a floor keeps some.
  pool.set_room(0, kBlock + kBlock / 2);
  EXPECT_LE(pool.stats().held, kBlock + kBlock / 2);
  EXPECT_GT(pool.stats().held, 0u);
  void* back = pool.take(kBlock);
  EXPECT_EQ(back, fourth);  // the last given is the one left
  std::free(back);

  // A block larger than the room is never kept.
  pool.set_room(kBlock / 2, 0);
  pool.give(std::malloc(kBlock));
  EXPECT_EQ(pool.stats().held, 0u);
  pool.clear();
}

TEST(PixelPool, SurfacesThroughItReuseFreedPixelsAndStartCleared) {
  eng::install_pixel_pool();
  if (!eng::pixel_pool_installed()) GTEST_SKIP() << "SDL keeps its own allocator on this system";
  eng::pixel_pool().set_room(size_t(64) << 20, 0);
  SDL_Surface* a = SDL_CreateRGBSurfaceWithFormat(0, 300, 200, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_TRUE(a);
  SDL_FillRect(a, nullptr, 0xFF123456u);
  void* pixels = a->pixels;
  SDL_FreeSurface(a);
  SDL_Surface* b = SDL_CreateRGBSurfaceWithFormat(0, 290, 200, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->pixels, pixels);
  // A surface is made transparent black, whatever its block held before.
  for (int y = 0; y < b->h; ++y)
    for (int x = 0; x < b->w; ++x)
      ASSERT_EQ(static_cast<const uint32_t*>(b->pixels)[y * b->pitch / 4 + x], 0u) << x << "," << y;
  SDL_FreeSurface(b);
  eng::pixel_pool().set_room(0, 0);
}

TEST(PixelPool, AbgrRasterTurnedInPlaceMatchesSdlConversion) {
  // Odd sizes: rows padded or not, and pixels of every alpha.
  for (const auto& [w, h] : {std::pair{37, 5}, std::pair{64, 64}, std::pair{1, 1}}) {
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
    ASSERT_TRUE(src);
    std::mt19937 noise(uint32_t(w * 131 + h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(src->pixels) + y * src->pitch)[x] = uint32_t(noise());
    SDL_Surface* want = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_Surface* got = eng::to_argb(src);  // takes src
    ASSERT_TRUE(want && got);
    EXPECT_EQ(got->format->format, uint32_t(SDL_PIXELFORMAT_ARGB8888));
    ASSERT_EQ(got->w, w);
    ASSERT_EQ(got->h, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(got->pixels) + y * got->pitch)[x],
                  reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(want->pixels) + y * want->pitch)[x])
            << w << "x" << h << " at " << x << "," << y;
    SDL_FreeSurface(want);
    SDL_FreeSurface(got);  // frees the pixels it took over, once
  }
}

}  // namespace
