// Big buffers (pictures, rasters, prepared copies, rendered text) kept when freed and handed out again, so that
// steady drawing maps no fresh pages: each buffer of that size is otherwise a mapping of its own (see the heap
// policy), and every page of a new one faults on its first write.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace eng {

class PixelPool {
 public:
  // Smaller blocks come from the heap among everything else and are not pooled.
  static constexpr size_t kMinBlock = size_t(16) << 10;

  // A block of at least n bytes: a kept one that fits closely, else the kept one nearest in size resized, else a
  // new one; nullptr when there is no memory.
  void* take(size_t n);
  // p from take() or from malloc: kept for reuse while the pool has room, else freed.
  void give(void* p);
  // What the pool may hold: `room` (the renderer's budget left unused), never less than `floor`; what it holds
  // above that is freed at once, least recently given first.
  void set_room(size_t room, size_t floor);
  // Frees every kept block.
  void clear();

  struct Stats {
    size_t held = 0;          // bytes of kept blocks
    long long reused = 0;     // takes served from kept blocks as they were
    long long resized = 0;    // takes served from kept blocks grown or cut to size
    long long fresh = 0;      // takes that allocated
    long long released = 0;   // blocks freed for want of room
  };
  Stats stats() const;

 private:
  struct Block {
    void* p;
    size_t size;
    uint64_t given;  // order of giving, for freeing the least recent first
  };
  void release_over(size_t limit);  // holds the lock
  mutable std::mutex mu_;
  std::vector<Block> blocks_;  // sorted by size
  size_t held_ = 0;
  size_t room_ = 0;
  uint64_t gives_ = 0;
  Stats counts_;
};

// The process's pool (never destroyed: SDL may free into it until the very end).
PixelPool& pixel_pool();
// Routes SDL's allocations through the pool, where the C library tells a block's size (glibc); elsewhere SDL keeps
// its own. Safe at any time: blocks SDL allocated before are plain heap blocks, which the pool frees or keeps alike.
void install_pixel_pool();
bool pixel_pool_installed();

}  // namespace eng
