// Engine figures: one frame of the splash scene (update and draw, headless, 640 x 960).
#include "bench_harness.h"

namespace {

void BM_SplashFrame(benchmark::State& state) {
  auto rt = bench_support::make_runtime();
  rt->run(30);  // into the splash scene, every image and text rasterised once
  bench_support::time_frames(state, [&] { rt->frame({}, true); });
  state.SetLabel(rt->world().scene_name());
}
BENCHMARK(BM_SplashFrame)->Iterations(120)->Unit(benchmark::kMicrosecond);

}  // namespace
