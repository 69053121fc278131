// A fixed-size map from 64-bit hashes to small indexes, for the renderer's caches: no allocation after it is made.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {

// Open addressing with linear probing; erasing shifts later entries back, so no tombstones build up.
// It holds at most the capacity it was made for (kept at or under half full, so probes stay short).
class HashIndex {
 public:
  explicit HashIndex(size_t capacity) {
    size_t n = 16;
    while (n < 2 * capacity) n *= 2;
    slots_.assign(n, Slot{});
    mask_ = n - 1;
  }
  // The index stored for the hash, or -1.
  int find(uint64_t hash) const {
    for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
      if (slots_[i].value < 0) return -1;
      if (slots_[i].hash == hash) return slots_[i].value;
    }
  }
  // Stores (or replaces) the index for the hash.
  void insert(uint64_t hash, int value) {
    for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
      if (slots_[i].value < 0) {
        slots_[i] = Slot{hash, value};
        ++size_;
        return;
      }
      if (slots_[i].hash == hash) {
        slots_[i].value = value;
        return;
      }
    }
  }
  void erase(uint64_t hash) {
    size_t i = hash & mask_;
    while (slots_[i].value >= 0 && slots_[i].hash != hash) i = (i + 1) & mask_;
    if (slots_[i].value < 0) return;
    --size_;
    // Later entries of the same run move back into the hole unless their home lies after it.
    for (size_t j = (i + 1) & mask_; slots_[j].value >= 0; j = (j + 1) & mask_) {
      const size_t home = slots_[j].hash & mask_;
      const bool movable = (j > i) ? (home <= i || home > j) : (home <= i && home > j);
      if (movable) {
        slots_[i] = slots_[j];
        i = j;
      }
    }
    slots_[i] = Slot{};
  }
  void clear() {
    for (auto& s : slots_) s = Slot{};
    size_ = 0;
  }
  size_t size() const { return size_; }

 private:
  struct Slot {
    uint64_t hash = 0;
    int value = -1;
  };
  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t size_ = 0;
};

}  // namespace eng
