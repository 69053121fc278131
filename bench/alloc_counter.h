// Counts heap allocations made through operator new, so benchmarks can report allocations per frame.
// The one global operator new of the benchmark program lives in alloc_counter.cpp: do not define another.
#pragma once
#include <atomic>
#include <cstdint>

namespace bench_support {
extern std::atomic<uint64_t> g_allocations;
inline uint64_t allocations() { return g_allocations.load(std::memory_order_relaxed); }
}  // namespace bench_support
