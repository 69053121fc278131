// Per-address limit on uploads in any sliding minute.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tollix_server {

class RateLimiter {
 public:
  // Whole seconds of a monotonic clock; tests pass their own.
  using Clock = std::function<int64_t()>;

  // At most `per_minute` uploads per address in the last 60 whole seconds;
  // 0 or less means no limit.
  explicit RateLimiter(int per_minute, Clock clock = {});

  // Counts the attempt and says whether it is within the limit. Refused
  // attempts are not counted, so a client that backs off is served again.
  bool allow(const std::string& address);

  int per_minute() const { return per_minute_; }

 private:
  // One counter per second of the last minute: exact to the second and
  // constant memory per address, however high the limit.
  struct Window {
    int64_t last_second = 0;
    int64_t total = 0;
    std::array<uint32_t, 60> per_second{};
  };

  void advance(Window& w, int64_t now) const;
  void sweep(int64_t now);

  int per_minute_;
  Clock clock_;
  std::mutex mutex_;
  std::unordered_map<std::string, Window> windows_;
  int64_t last_sweep_ = 0;
};

}  // namespace tollix_server
