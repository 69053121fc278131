// Menu figures: one frame of the main page and of the settings page (update and draw, headless, 640 x 960).
#include "bench_harness.h"
#include "kit/transitions.h"
#include "base/globals.h"
#include "screens/menu_buttons.h"
#include "screens/menu_play.h"
#include "scores/play_stats.h"
#include "screens/daily_buttons.h"

namespace {

// The main page with its transition over, the wheel settled and every image and text rasterised once.
// pixel_scale: device pixels per view pixel, as in a window that much larger than the view.
std::unique_ptr<eng::Runtime> main_page(double pixel_scale = 1) {
  eng::Options o;
  o.pixel_scale = pixel_scale;
  auto rt = bench_support::make_runtime("", o);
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

// The same at twice the pixels, as drawn for a 1280 x 1920 window.
void BM_MenuMainFrameAtScale2(benchmark::State& state) {
  auto rt = main_page(2);
  bench_support::time_frames(state, [&] { rt->frame({}, true); });
  bench_support::time_whole_frames(state, rt->gfx, 600, [&] { rt->frame({}, true); });
}
BENCHMARK(BM_MenuMainFrameAtScale2)->Iterations(600)->Unit(benchmark::kMicrosecond);

void BM_MenuSettingsFrame(benchmark::State& state) {
  auto rt = main_page();
  auto* b = rt->world().first(tx::mb_settings);
  if (b) rt->tap(b->x, b->y);
  rt->run(300);
  bench_support::time_frames(state, [&] { rt->frame({}, true); });
  bench_support::time_whole_frames(state, rt->gfx, 600, [&] { rt->frame({}, true); });
  state.SetLabel(rt->world().scene_name() + " page " + std::to_string(int(tx::G(rt->world()).current_menu)));
}
BENCHMARK(BM_MenuSettingsFrame)->Iterations(600)->Unit(benchmark::kMicrosecond);

// The play disc pressed: it grows past the screen while fading into the playing field. Every frame of it is new,
// so this is the renderer's heaviest stretch: each frame from the press until the playing field shows.
void zoom_frames(benchmark::State& state, double pixel_scale) {
  for (auto _ : state) {
    state.PauseTiming();
    auto rt = main_page(pixel_scale);
    auto* disc = rt->world().first<tx::mb_play>();
    if (!disc) {
      state.SkipWithError("no play disc");
      break;
    }
    std::vector<double> us;
    const double x = disc->x, y = disc->y;
    state.ResumeTiming();
    rt->tap(x, y);
    for (int i = 0; i < 600 && rt->world().scene_name() != "rm_playground"; ++i) {
      auto t0 = std::chrono::steady_clock::now();
      rt->frame({}, true);
      us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    state.PauseTiming();
    std::sort(us.begin(), us.end());
    if (!us.empty()) {
      state.counters["frames"] = double(us.size());
      state.counters["median_us"] = us[us.size() / 2];
      state.counters["max_us"] = us.back();
    }
    rt.reset();
    state.ResumeTiming();
  }
}

void BM_PlayDiscZoom(benchmark::State& state) { zoom_frames(state, 1); }
BENCHMARK(BM_PlayDiscZoom)->Iterations(3)->Unit(benchmark::kMillisecond);

// The same in a 1280 x 1920 window: four times the pixels to resample in every frame.
void BM_PlayDiscZoomAtScale2(benchmark::State& state) { zoom_frames(state, 2); }
BENCHMARK(BM_PlayDiscZoomAtScale2)->Iterations(3)->Unit(benchmark::kMillisecond);

// The statistics page with a full chart: thirty classic games recorded, then the page opened from the main page.
void BM_StatsPageFrame(benchmark::State& state) {
  auto rt = main_page();
  for (int i = 0; i < 30; ++i) tx::record_game(rt->world(), 3, 100 + 37 * (i % 11), 5 + i % 7);
  auto* b = rt->world().first<tx::mb_stats>();
  if (b) rt->tap(b->x, b->y);
  rt->run(300);
  bench_support::time_frames(state, [&] { rt->frame({}, true); });
  bench_support::time_whole_frames(state, rt->gfx, 600, [&] { rt->frame({}, true); });
  state.SetLabel(rt->world().scene_name() + " page " + std::to_string(int(tx::G(rt->world()).current_menu)));
}
BENCHMARK(BM_StatsPageFrame)->Iterations(600)->Unit(benchmark::kMicrosecond);

}  // namespace
