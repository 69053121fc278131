// Per-address limit on uploads in any sliding minute, in a table of bounded size.
#include "rate_limiter.h"

#include <algorithm>
#include <chrono>

namespace tollix_server {

// At least one slot is kept, because find_or_make recycles the oldest entry when the table is full
// and needs one to exist.
RateLimiter::RateLimiter(int per_minute, Clock clock, size_t max_addresses)
    : per_minute_(per_minute), clock_(std::move(clock)), max_addresses_(std::max<size_t>(1, max_addresses)) {
  if (!clock_) {
    clock_ = [] {
      return std::chrono::duration_cast<std::chrono::seconds>(
                 std::chrono::steady_clock::now().time_since_epoch())
          .count();
    };
  }
}

size_t RateLimiter::addresses() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return windows_.size();
}

// Clears the seconds that have passed since the last call. From 130 to 133 it empties slots 11, 12
// and 13, whose counts are a minute old, and takes them off `total`, which stays the sum of the
// slots. A gap of 60 or more clears everything.
void RateLimiter::advance(Window& w, int64_t now) const {
  if (now - w.last_second >= 60) {
    w.per_second.fill(0);
    w.total = 0;
  } else {
    for (int64_t s = w.last_second + 1; s <= now; ++s) {
      uint16_t& slot = w.per_second[static_cast<size_t>(s % 60)];
      w.total -= slot;
      slot = 0;
    }
  }
  if (now > w.last_second) w.last_second = now;
}

// The entry must be in the list: with both links at kNone it is taken for the sole entry, and both
// ends are reset.
void RateLimiter::unlink(uint32_t i) {
  Window& w = windows_[i];
  (w.newer == kNone ? newest_ : windows_[w.newer].older) = w.older;
  (w.older == kNone ? oldest_ : windows_[w.older].newer) = w.newer;
  w.newer = w.older = kNone;
}

void RateLimiter::make_newest(uint32_t i) {
  Window& w = windows_[i];
  w.older = newest_;
  w.newer = kNone;
  if (newest_ != kNone) windows_[newest_].newer = i;
  newest_ = i;
  if (oldest_ == kNone) oldest_ = i;
}

uint32_t RateLimiter::find_or_make(const AddressKey& key, int64_t now) {
  if (const auto it = index_.find(key); it != index_.end()) {
    if (newest_ != it->second) {
      unlink(it->second);
      make_newest(it->second);
    }
    return it->second;
  }
  uint32_t i;
  if (windows_.size() < max_addresses_) {
    i = static_cast<uint32_t>(windows_.size());
    windows_.emplace_back();
  } else {
    // The slot of the address seen least recently takes the new one.
    i = oldest_;
    // Unlinking and erasing need the old links and key, so both come before the slot is
    // overwritten.
    unlink(i);
    index_.erase(windows_[i].key);
    windows_[i] = Window{};
  }
  windows_[i].key = key;
  windows_[i].last_second = now;
  index_.emplace(key, i);
  make_newest(i);
  return i;
}

bool RateLimiter::allow(const std::string& address) {
  // Without a limit no address is recorded, so addresses() stays 0.
  if (per_minute_ <= 0) return true;
  const int64_t now = clock_();
  AddressKey key;
  address_key(address, key);  // anything else than an address shares one all-zero key
  std::lock_guard<std::mutex> lock(mutex_);
  if (windows_.capacity() == 0) {
    // Reserved, not touched: pages become resident only as addresses arrive.
    windows_.reserve(max_addresses_);
    index_.reserve(max_addresses_);
  }
  Window& w = windows_[find_or_make(key, now)];
  advance(w, now);
  if (w.total >= static_cast<uint32_t>(per_minute_)) return false;
  uint16_t& slot = w.per_second[static_cast<size_t>(now % 60)];
  // Slot and total rise together or not at all, so that advance subtracts exactly what was added.
  if (slot < UINT16_MAX) {
    ++slot;
    ++w.total;
  }
  return true;
}

}  // namespace tollix_server
