// Per-address limit on uploads in any sliding minute.
#include "rate_limiter.h"

#include <chrono>

namespace tollix_server {

RateLimiter::RateLimiter(int per_minute, Clock clock) : per_minute_(per_minute), clock_(std::move(clock)) {
  if (!clock_) {
    clock_ = [] {
      return std::chrono::duration_cast<std::chrono::seconds>(
                 std::chrono::steady_clock::now().time_since_epoch())
          .count();
    };
  }
  last_sweep_ = clock_();
}

void RateLimiter::advance(Window& w, int64_t now) const {
  if (now - w.last_second >= 60) {
    w.per_second.fill(0);
    w.total = 0;
  } else {
    for (int64_t s = w.last_second + 1; s <= now; ++s) {
      uint32_t& slot = w.per_second[static_cast<size_t>(s % 60)];
      w.total -= slot;
      slot = 0;
    }
  }
  if (now > w.last_second) w.last_second = now;
}

void RateLimiter::sweep(int64_t now) {
  if (now - last_sweep_ < 60) return;
  last_sweep_ = now;
  for (auto it = windows_.begin(); it != windows_.end();) {
    if (now - it->second.last_second >= 60) {
      it = windows_.erase(it);
    } else {
      ++it;
    }
  }
}

bool RateLimiter::allow(const std::string& address) {
  if (per_minute_ <= 0) return true;
  const int64_t now = clock_();
  std::lock_guard<std::mutex> lock(mutex_);
  sweep(now);
  auto [it, fresh] = windows_.try_emplace(address);
  Window& w = it->second;
  if (fresh) w.last_second = now;
  advance(w, now);
  if (w.total >= per_minute_) return false;
  ++w.per_second[static_cast<size_t>(now % 60)];
  ++w.total;
  return true;
}

}  // namespace tollix_server
