// The upload rate limiter's memory with many client addresses, and the cost of one check meanwhile.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "rate_limiter.h"

namespace {

// Heap in use, large blocks (which malloc maps on their own) included.
size_t heap_bytes() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// Every address a /64 of its own, as a client spreading over IPv6 would send.
std::vector<std::string> addresses(size_t count) {
  std::vector<std::string> out;
  out.reserve(count);
  char text[64];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(text, sizeof text, "2001:db8:%zx:%zx::1", i / 65536, i % 65536);
    out.emplace_back(text);
  }
  return out;
}

// Heap in use by the limiter after `range(0)` distinct addresses, all within one minute.
void BM_RateLimiterMemory(benchmark::State& state) {
  const std::vector<std::string> clients = addresses(static_cast<size_t>(state.range(0)));
  double heap_mb = 0;
  double ns_per_check = 0;
  for (auto _ : state) {
    const size_t before = heap_bytes();
    tollix_server::RateLimiter limiter(30, [] { return int64_t{1000}; });
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& c : clients) benchmark::DoNotOptimize(limiter.allow(c));
    const auto end = std::chrono::steady_clock::now();
    heap_mb = static_cast<double>(heap_bytes() - before) / (1024.0 * 1024.0);
    ns_per_check = std::chrono::duration<double, std::nano>(end - start).count() / static_cast<double>(clients.size());
  }
  state.counters["heap_mb"] = heap_mb;
  state.counters["ns_per_check"] = ns_per_check;
}
BENCHMARK(BM_RateLimiterMemory)->Arg(65536)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
