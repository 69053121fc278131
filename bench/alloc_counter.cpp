// The benchmark program's counting operator new and main.
#include "alloc_counter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

namespace bench_support {
// Counts every call of the replaced operator new in the benchmark program, then runs the
// benchmarks. Code under test can compare the counter before and after a piece of work.
std::atomic<uint64_t> g_allocations{0};
}

// Zero bytes are raised to one because malloc(0) may return null, which would look like a failure
// here.
void* operator new(std::size_t n) {
  bench_support::g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  bench_support::g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// All forms end in free, matching the malloc above.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

int main(int argc, char** argv) {
  // The final 0 keeps a driver already chosen in the environment.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
