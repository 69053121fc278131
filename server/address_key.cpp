// One client for the per-address limits: an IPv4 address, or an IPv6 /64.
#include "address_key.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <random>
#include <string>

namespace tollix_server {

namespace {

AddressKey from_v4(const uint8_t* four) {
  AddressKey k;
  k.bytes[0] = 4;
  std::memcpy(&k.bytes[1], four, 4);
  return k;
}

AddressKey from_v6(const uint8_t* sixteen) {
  static const uint8_t mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  if (std::memcmp(sixteen, mapped, 12) == 0) return from_v4(sixteen + 12);
  AddressKey k;
  k.bytes[0] = 6;
  std::memcpy(&k.bytes[1], sixteen, 8);
  return k;
}

}  // namespace

size_t AddressKeyHash::operator()(const AddressKey& k) const {
  // FNV-1a from a start drawn once per process, so no one can work out in
  // advance a set of addresses that all land in one bucket.
  static const uint64_t start = (uint64_t{std::random_device{}()} << 32) ^ std::random_device{}() ^
                                1469598103934665603ull;
  uint64_t h = start;
  for (uint8_t b : k.bytes) h = (h ^ b) * 1099511628211ull;
  return static_cast<size_t>(h);
}

AddressKey address_key(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(&address);
    return from_v4(reinterpret_cast<const uint8_t*>(&a->sin_addr));
  }
  if (address.ss_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(&address);
    return from_v6(reinterpret_cast<const uint8_t*>(&a->sin6_addr));
  }
  return AddressKey{};
}

bool address_key(std::string_view text, AddressKey& out) {
  const std::string z(text);
  uint8_t buf[16];
  if (inet_pton(AF_INET, z.c_str(), buf) == 1) {
    out = from_v4(buf);
    return true;
  }
  if (inet_pton(AF_INET6, z.c_str(), buf) == 1) {
    out = from_v6(buf);
    return true;
  }
  return false;
}

}  // namespace tollix_server
