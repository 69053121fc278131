// Menu figures: one frame of the main page and of the settings page (update and draw, headless, 640 x 960).
#include "bench_harness.h"
#include "presentation/transitions.h"
#include "startup/globals.h"
#include "ui/menu_buttons.h"

namespace {

// The main page with its transition over, the wheel settled and every image and text rasterised once.
std::unique_ptr<eng::Runtime> main_page() {
  auto rt = bench_support::make_runtime();
  for (int i = 0; i < 1000 && rt->world().scene_name() != "rm_menu"; ++i) rt->frame({}, true);
  rt->run(300);
  return rt;
}

void BM_MenuMainFrame(benchmark::State& state) {
  auto rt = main_page();
  bench_support::time_frames(state, [&] { rt->frame({}, true); });
  bench_support::time_whole_frames(state, rt->gfx, 600, [&] { rt->frame({}, true); });
  state.SetLabel(rt->world().scene_name() + " page " + std::to_string(int(tx::G(rt->world()).current_menu)));
}
BENCHMARK(BM_MenuMainFrame)->Iterations(600)->Unit(benchmark::kMicrosecond);

void BM_MenuSettingsFrame(benchmark::State& state) {
  auto rt = main_page();
  auto* b = rt->world().first<tx::mb_settings>();
  if (b) rt->tap(b->x, b->y);
  rt->run(300);
  bench_support::time_frames(state, [&] { rt->frame({}, true); });
  bench_support::time_whole_frames(state, rt->gfx, 600, [&] { rt->frame({}, true); });
  state.SetLabel(rt->world().scene_name() + " page " + std::to_string(int(tx::G(rt->world()).current_menu)));
}
BENCHMARK(BM_MenuSettingsFrame)->Iterations(600)->Unit(benchmark::kMicrosecond);

}  // namespace
