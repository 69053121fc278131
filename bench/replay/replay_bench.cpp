// Replay benchmarks: the CPU time of playing a 2-minute and a 30-minute recorded game again, as the service does
// (one core, one player reused), and, with --bodies N FILE, N upload bodies of distinct recorded games for the
// service's upload-rate run.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "protocol/replay_play.h"
#include "scores/leaderboard.h"
#include "tests/replay/recorded_games.h"

namespace {

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void verify(benchmark::State& state, const tx_replay::GamePlan& plan) {
  const tx_replay::PlayedGame g = tx_replay::play_game(plan);
  replay::Replay r;
  if (!g.record.game_over || !replay::decode(g.packed, r).empty()) {
    state.SkipWithError("the plan's game did not end");
    return;
  }
  replay::Player player;
  (void)player.play(r);  // the player's world is made once per thread in the service too
  double cpu = 0;
  long long played = 0;
  for (auto _ : state) {
    const double before = thread_cpu_seconds();
    const replay::Outcome o = player.play(r);
    cpu += thread_cpu_seconds() - before;
    if (o.score != g.score) state.SkipWithError("the replay gave another score");
    ++played;
  }
  state.counters["cpu_ms"] = played ? 1000 * cpu / double(played) : 0;
  state.counters["game_minutes"] = r.frames / 3600.0;
  state.counters["packed_bytes"] = double(g.packed.size());
}

// Time attack played fast: the clock gains with every sum, so the game lasts as long as the player keeps up.
void BM_VerifyReplay2Minutes(benchmark::State& state) { verify(state, {"two", 1, 11, 3, 25, 600}); }
void BM_VerifyReplay30Minutes(benchmark::State& state) { verify(state, {"thirty", 1, 11, 17, 15, 108000}); }
BENCHMARK(BM_VerifyReplay2Minutes)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_VerifyReplay30Minutes)->Unit(benchmark::kMillisecond)->Iterations(5);

// Upload bodies of `count` distinct games (each its own driver seed, so its own game seed), one a line.
int write_bodies(long count, const char* path) {
  std::vector<std::string> lines(static_cast<size_t>(count));
  std::atomic<long> next{0};
  std::vector<std::thread> threads;
  const unsigned n = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned t = 0; t < n; ++t)
    threads.emplace_back([&] {
      for (long i; (i = next++) < count;) {
        const tx_replay::PlayedGame g = tx_replay::play_game({"body", 1, 11, uint64_t(1000 + i), 25, 600});
        if (!g.record.game_over) continue;
        lines[size_t(i)] = tx::upload_body(TOLLIX_CHECK_KEY, "bench " + std::to_string(i), double(g.score),
                                           double(g.extra), double(g.table), replay::encode_field(g.packed));
      }
    });
  for (std::thread& t : threads) t.join();
  std::ofstream out(path);
  long written = 0;
  for (const std::string& l : lines)
    if (!l.empty()) out << l << '\n', ++written;
  std::fprintf(stderr, "%ld bodies of recorded games in %s\n", written, path);
  return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--bodies") == 0) return write_bodies(std::atol(argv[2]), argv[3]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
