// Per-address limit on uploads in any sliding minute, in a table of bounded size.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "address_key.h"

namespace tollix_server {

class RateLimiter {
 public:
  // Whole seconds of a monotonic clock; tests pass their own.
  using Clock = std::function<int64_t()>;

  // Addresses followed at once. Only those seen in the last minute matter;
  // this many cover over a thousand new uploaders a second.
  static constexpr size_t kDefaultAddresses = 65536;

  // At most `per_minute` uploads per address in the last 60 whole seconds;
  // 0 or less means no limit. Past `max_addresses` the address seen least
  // recently is forgotten, so memory stays bounded whatever the clients are.
  explicit RateLimiter(int per_minute, Clock clock = {}, size_t max_addresses = kDefaultAddresses);

  // Counts the attempt and says whether it is within the limit. Refused
  // attempts are not counted, so a client that backs off is served again.
  // IPv6 addresses count per /64.
  bool allow(const std::string& address);

  int per_minute() const { return per_minute_; }
  size_t addresses() const;

 private:
  static constexpr uint32_t kNone = UINT32_MAX;

  // One counter per second of the last minute: exact to the second and
  // constant memory per address. A second's counter stops at 65535, which
  // only a limit above that per minute could notice.
  struct Window {
    AddressKey key;
    uint32_t newer = kNone;  // recency list, by index into `windows_`
    uint32_t older = kNone;
    int64_t last_second = 0;
    uint32_t total = 0;
    std::array<uint16_t, 60> per_second{};
  };

  void advance(Window& w, int64_t now) const;
  uint32_t find_or_make(const AddressKey& key, int64_t now);
  void unlink(uint32_t i);
  void make_newest(uint32_t i);

  int per_minute_;
  Clock clock_;
  size_t max_addresses_;
  mutable std::mutex mutex_;
  std::vector<Window> windows_;
  std::unordered_map<AddressKey, uint32_t, AddressKeyHash> index_;
  uint32_t newest_ = kNone;
  uint32_t oldest_ = kNone;
};

}  // namespace tollix_server
