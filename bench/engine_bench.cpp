// Engine figures: one frame of the splash scene (update and draw, headless, 640 x 960).
#include "bench_harness.h"

#include <SDL2/SDL.h>

#include "engine/render/gfx_impl.h"

namespace {

void BM_SplashFrame(benchmark::State& state) {
  auto rt = bench_support::make_runtime();
  rt->run(30);  // into the splash scene, every image and text rasterised once
  bench_support::time_frames(state, [&] { rt->frame({}, true); });
  state.SetLabel(rt->world().scene_name());
}
BENCHMARK(BM_SplashFrame)->Iterations(120)->Unit(benchmark::kMicrosecond);

// The resampler alone: a 400 px disc enlarged to 1280 px and blended onto a 1280 x 1920 screen, as the play disc's
// zoom draws at pixel scale 2; argument 0 is the scalar rows, 1 the vector rows.
void BM_ResampleZoom(benchmark::State& state) {
  SDL_Surface* disc = SDL_CreateRGBSurfaceWithFormat(0, 400, 400, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, 1280, 1920, 32, SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 400; ++x) {
      const int dx = x - 200, dy = y - 200, d2 = dx * dx + dy * dy;
      const uint32_t a = d2 < 190 * 190 ? 255 : d2 < 200 * 200 ? 128 : 0;
      const uint32_t rgb = d2 < 120 * 120 ? 0xF5C542 : (x / 40 + y / 40) % 2 ? 0x2E86DE : 0x54A0FF;
      static_cast<uint32_t*>(disc->pixels)[y * 400 + x] = a << 24 | rgb;
    }
  eng::set_resample_vectors(state.range(0) == 1);
  const SDL_Rect part{0, 0, 1280, 1280};
  for (auto _ : state) {
    eng::resample_onto(screen, disc, 1280, 1280, 0, false, false, eng::c_white, 255, part, 0, 320, true);
    benchmark::ClobberMemory();
  }
  eng::set_resample_vectors(true);
  SDL_FreeSurface(disc);
  SDL_FreeSurface(screen);
}
BENCHMARK(BM_ResampleZoom)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
