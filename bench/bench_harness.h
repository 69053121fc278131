// Shared set-up for the frame benchmarks: the real game headless at 640 x 960, moved to a given scene.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "engine/core/runtime.h"
#include "app/setup.h"

namespace bench_support {

inline std::unique_ptr<eng::Runtime> make_runtime(const std::string& scene = "", eng::Options o = {}) {
  o.headless = true;
  o.quiet = true;
  o.has_seed = true;
  o.seed = 7;
  o.scene = scene;
  std::string pattern = (std::filesystem::temp_directory_path() / "tollix-bench-XXXXXX").string();
  o.storage = ::mkdtemp(pattern.data());
  auto rt = std::make_unique<eng::Runtime>(o, tx::game_hooks());
  rt->start();
  return rt;
}

// Times frames one by one and reports the median, the 95th percentile and allocations per frame.
template <class F>
void time_frames(benchmark::State& state, F&& one_frame) {
  std::vector<double> us;
  us.reserve(100000);
  uint64_t a0 = allocations();
  long long frames = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    one_frame();
    auto t1 = std::chrono::steady_clock::now();
    us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    ++frames;
  }
  uint64_t a1 = allocations();
  std::sort(us.begin(), us.end());
  if (!us.empty()) {
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p95_us"] = us[std::min(us.size() - 1, us.size() * 95 / 100)];
  }
  state.counters["allocs_per_frame"] = frames ? double(a1 - a0) / double(frames) : 0;
}

// The same frames drawn whole (as after a change of every pixel, or on a GPU): counters whole_median_us and
// whole_p95_us. Without this only what changed is drawn, which is what most frames cost.
template <class F>
void time_whole_frames(benchmark::State& state, eng::Gfx& gfx, int n, F&& one_frame) {
  std::vector<double> us;
  us.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    gfx.redraw_all();
    auto t0 = std::chrono::steady_clock::now();
    one_frame();
    auto t1 = std::chrono::steady_clock::now();
    us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  std::sort(us.begin(), us.end());
  if (us.empty()) return;
  state.counters["whole_median_us"] = us[us.size() / 2];
  state.counters["whole_p95_us"] = us[std::min(us.size() - 1, us.size() * 95 / 100)];
}

}  // namespace bench_support
