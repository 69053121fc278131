#include "engine/render/pixel_pool.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define TOLLIX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOLLIX_ASAN 1
#endif
#endif
#ifdef TOLLIX_ASAN
#include <sanitizer/asan_interface.h>
// A kept block is no one's: a write into a surface freed before is caught as a use after free would be.
#define POOL_HIDE(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define POOL_SHOW(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define POOL_HIDE(p, n) ((void)(p), (void)(n))
#define POOL_SHOW(p, n) ((void)(p), (void)(n))
#endif

namespace eng {

namespace {

size_t block_size(void* p) {
#ifdef __GLIBC__
  return malloc_usable_size(p);
#else
  (void)p;
  return 0;
#endif
}

// A kept block serves a request of half its size or more: below that, most of it would be memory held for nothing.
bool fits(size_t block, size_t n) { return block >= n && block - n <= n + 4096; }

}  // namespace

void* PixelPool::take(size_t n) {
  void* p = nullptr;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = std::lower_bound(blocks_.begin(), blocks_.end(), n, [](const Block& b, size_t v) { return b.size < v; });
    if (it != blocks_.end() && fits(it->size, n)) {
      p = it->p;
      held_ -= it->size;
      POOL_SHOW(p, it->size);
      blocks_.erase(it);
      ++counts_.reused;
      return p;
    }
    // Else the block nearest in size, resized: a big block is a mapping of its own, which the C library moves,
    // grows or cuts without copying, so the pages it keeps are not faulted in again.
    if (it != blocks_.begin() && (it == blocks_.end() || n - std::prev(it)->size < it->size - n)) --it;
    if (it != blocks_.end()) {
      p = it->p;
      held_ -= it->size;
      POOL_SHOW(p, it->size);
      blocks_.erase(it);
      ++counts_.resized;
    } else {
      ++counts_.fresh;
    }
  }
  if (p) {
    if (void* q = std::realloc(p, n)) return q;
    std::free(p);
  }
  return std::malloc(n);
}

void PixelPool::give(void* p) {
  if (!p) return;
  const size_t size = block_size(p);
  std::lock_guard<std::mutex> lock(mu_);
  if (size < kMinBlock || size > room_) {
    std::free(p);
    return;
  }
  release_over(room_ - size);
  POOL_HIDE(p, size);
  const Block b{p, size, ++gives_};
  blocks_.insert(std::upper_bound(blocks_.begin(), blocks_.end(), b,
                                  [](const Block& x, const Block& y) { return x.size < y.size; }),
                 b);
  held_ += size;
}

void PixelPool::release_over(size_t limit) {
  while (held_ > limit && !blocks_.empty()) {
    auto oldest = std::min_element(blocks_.begin(), blocks_.end(),
                                   [](const Block& x, const Block& y) { return x.given < y.given; });
    POOL_SHOW(oldest->p, oldest->size);
    std::free(oldest->p);
    held_ -= oldest->size;
    blocks_.erase(oldest);
    ++counts_.released;
  }
}

void PixelPool::set_room(size_t room, size_t floor) {
  std::lock_guard<std::mutex> lock(mu_);
  room_ = std::max(room, floor);
  release_over(room_);
}

void PixelPool::clear() {
  std::lock_guard<std::mutex> lock(mu_);
  release_over(0);
}

PixelPool::Stats PixelPool::stats() const {
  std::lock_guard<std::mutex> lock(mu_);
  Stats s = counts_;
  s.held = held_;
  return s;
}

PixelPool& pixel_pool() {
  static PixelPool* pool = new PixelPool;
  return *pool;
}

namespace {

bool installed = false;

void* pool_malloc(size_t n) { return n >= PixelPool::kMinBlock ? pixel_pool().take(n) : std::malloc(n); }

void* pool_calloc(size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  const size_t n = count * size;
  if (n < PixelPool::kMinBlock) return std::calloc(count, size);
  void* p = pixel_pool().take(n);
  if (p) std::memset(p, 0, n);
  return p;
}

void pool_free(void* p) {
  if (p && block_size(p) >= PixelPool::kMinBlock)
    pixel_pool().give(p);
  else
    std::free(p);
}

void* pool_realloc(void* p, size_t n) {
  if (!p) return pool_malloc(n);
  const size_t have = block_size(p);
  if (have < PixelPool::kMinBlock && n < PixelPool::kMinBlock) return std::realloc(p, n);
  if (fits(have, n)) return p;
  void* q = pool_malloc(n);
  if (!q) return nullptr;
  std::memcpy(q, p, std::min(have, n));
  pool_free(p);
  return q;
}

}  // namespace

void install_pixel_pool() {
#ifdef __GLIBC__
  if (installed) return;
  pixel_pool();
  installed = SDL_SetMemoryFunctions(pool_malloc, pool_calloc, pool_realloc, pool_free) == 0;
#endif
}

bool pixel_pool_installed() { return installed; }

}  // namespace eng
