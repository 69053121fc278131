// One client for the per-address limits: an IPv4 address, or an IPv6 /64.
#pragma once

#include <sys/socket.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tollix_server {

// An IPv6 customer is usually given a whole /64 and can pick any address in
// it, so only the first 8 bytes count; an IPv4 address (also in its
// IPv4-mapped IPv6 form) counts whole.
struct AddressKey {
  std::array<uint8_t, 9> bytes{};  // family (4 or 6), then the address or prefix

  bool operator==(const AddressKey& o) const { return bytes == o.bytes; }
};

struct AddressKeyHash {
  size_t operator()(const AddressKey& k) const;
};

AddressKey address_key(const sockaddr_storage& address);
// False when `text` is not a numeric IPv4 or IPv6 address.
bool address_key(std::string_view text, AddressKey& out);

}  // namespace tollix_server
