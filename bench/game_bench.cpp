// Puzzle benchmarks: the hint search, one drawn frame of the playing field, and simulated play without drawing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "bench_harness.h"
#include "engine/core/runtime.h"
#include "puzzle/board.h"
#include "puzzle/game_controller.h"
#include "puzzle/hints.h"
#include "puzzle/rounds.h"
#include "puzzle/token.h"
#include "kit/widgets.h"
#include "puzzle/state.h"

namespace {

long long allocations_now() { return (long long)bench_support::allocations(); }

// The real game in the headless runtime, in the play scene, with play running.
struct Session {
  std::unique_ptr<eng::Runtime> rt;

  explicit Session(double mode) {
    rt = bench_support::make_runtime("rm_playground");
    tx::puzzle::state(w()).game_mode = mode;
    for (int i = 0; i < 20 && w().scene_name() != "rm_playground"; ++i) rt->frame({}, true);
    for (int i = 0; i < 200 && tx::token_moving(w()) == 1; ++i) rt->frame({}, false);
    press(tx::gb_start);
    for (int i = 0; i < 30 && c()->active != 1; ++i) rt->frame({}, false);
  }
  ~Session() {
    const std::string dir = w().storage;
    rt.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  eng::World& w() { return rt->world(); }
  tx::game* c() { return w().first<tx::game>(); }
  bool press(const tx::RoundButtonRow& row) {
    tx::round_button* b = w().first(row);
    if (!b) return false;
    rt->frame({}, false);  // placed by its first update
    if (!w().find(b->id())) return false;
    rt->tap(b->x - w().view.x, b->y - w().view.y, false);
    return true;
  }
  void tap_place(double place) {
    if (tx::token* t = tx::find_token(w(), place)) rt->tap(t->x - w().view.x, t->y - w().view.y, false);
  }
  // One move of a player who follows the hints: the hinted tokens, or the draw token when there is none.
  void move() {
    tx::search_for_hint(w());
    double path[24];
    int n = 0;
    w().each<tx::token>([&](tx::token* t) {
      if (t->bright == 1 && t->my_number != tx::kPlaceDraw && n < 24) path[n++] = t->my_number;
    });
    if (n == 0) tap_place(tx::kPlaceDraw);
    for (int i = 0; i < n; ++i) tap_place(path[i]);
  }
};

void search(benchmark::State& state, bool many_free_low) {
  Session s(3);
  if (many_free_low) {
    // The lowest layer of both side diamonds, the centre's 4 and 5 and the drawn token are free, all 2s: no
    // odd target is reachable, so every subset that stays under 11 is walked.
    s.w().each<tx::token>([](tx::token* t) {
      const int p = int(t->my_number);
      const bool keep = (p >= 1 && p <= 9) || (p >= 11 && p <= 16) || p >= 23;
      if (!keep) t->destroy();
      else t->my_value = 2;
    });
    s.rt->frame({}, false);
  }
  unsigned long long allocs = 0, runs = 0;
  for (auto _ : state) {
    s.c()->hint_active = 0;
    const long long before = allocations_now();
    benchmark::DoNotOptimize(tx::search_for_hint(s.w()));
    allocs += allocations_now() - before;
    ++runs;
  }
  state.counters["allocs_per_search"] = double(allocs) / double(std::max(1ULL, runs));
}

void BM_SearchFullBoard(benchmark::State& state) { search(state, false); }
void BM_SearchManyFreeLowValues(benchmark::State& state) { search(state, true); }

// A frame of play (update and draw) with 24 tokens and the HUD; per-frame percentiles from the frames timed here.
void BM_PlayingFieldFrame(benchmark::State& state) {
  Session s(0);
  for (int i = 0; i < 120; ++i) s.rt->frame({}, true);  // warm the text and image caches
  std::vector<double> us;
  us.reserve(1 << 20);
  unsigned long long allocs = 0;
  for (auto _ : state) {
    if (s.c()->time < 30) s.c()->time = 100;  // the clock runs, its sector moving every frame, but never runs out
    const long long before = allocations_now();
    const auto t0 = std::chrono::steady_clock::now();
    s.rt->frame({}, true);
    const auto t1 = std::chrono::steady_clock::now();
    allocs += allocations_now() - before;
    if (us.size() < us.capacity()) us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  std::sort(us.begin(), us.end());
  auto pct = [&](double q) { return us.empty() ? 0.0 : us[size_t(q * double(us.size() - 1))]; };
  state.counters["p50_us"] = pct(0.5);
  state.counters["p95_us"] = pct(0.95);
  state.counters["allocs_per_frame"] = double(allocs) / double(std::max<size_t>(1, us.size()));
  state.counters["tokens"] = tx::how_many_tokens(s.w()) + 1;
  bench_support::time_whole_frames(state, s.rt->gfx, 600, [&] {
    if (s.c()->time < 30) s.c()->time = 100;
    s.rt->frame({}, true);
  });
  // The same frames without drawing: what the game's own handlers allocate.
  const long long before = allocations_now();
  for (int i = 0; i < 1000; ++i) {
    s.c()->time = 100;
    s.rt->frame({}, false);
  }
  state.counters["allocs_per_update"] = double(allocations_now() - before) / 1000;
}

// Play without drawing: a hint-following player in mode 2, rounds after rounds.
void BM_SimulatedPlay(benchmark::State& state) {
  Session s(2);
  const long long start = s.w().frame_number();
  for (auto _ : state) {
    if (s.press(tx::gb_start) || s.press(tx::gb_ok)) continue;
    if (s.c()->active == 1 && tx::token_moving(s.w()) == 0) s.move();
    else s.rt->frame({}, false);
  }
  const double frames = double(s.w().frame_number() - start);
  state.counters["frames_per_s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["rounds"] = s.c()->game_round;
}

}  // namespace

BENCHMARK(BM_SearchFullBoard);
BENCHMARK(BM_SearchManyFreeLowValues);
BENCHMARK(BM_PlayingFieldFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SimulatedPlay)->Unit(benchmark::kMicrosecond)->MinTime(2.0);


