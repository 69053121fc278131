// Address ranges (CIDR) and the client address of a request that came through trusted proxies.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tollix_server {

// An IPv4 address is kept as its IPv4-mapped IPv6 form, so one range test
// serves both families and a dual-stack socket's "::ffff:a.b.c.d" peers.
struct IpAddress {
  std::array<uint8_t, 16> bytes{};
};

bool parse_ip(std::string_view text, IpAddress& out);

struct Cidr {
  IpAddress base;
  int prefix = 128;  // in bits of the 16-byte form
};

// "10.0.0.0/8", "2001:db8::/32", or a single address (a full-length prefix).
bool parse_cidr(std::string_view text, Cidr& out);

class CidrSet {
 public:
  CidrSet() = default;
  // Every entry must parse; false with `error` naming the first that does not.
  bool add_all(const std::vector<std::string>& texts, std::string& error);
  void add(const Cidr& range) { ranges_.push_back(range); }

  bool contains(const IpAddress& address) const;
  bool contains(std::string_view address_text) const;
  bool empty() const { return ranges_.empty(); }

  static CidrSet loopback();

 private:
  std::vector<Cidr> ranges_;
};

// The address a request is from. Only a peer in `proxies` is believed about
// the client: then the right-most X-Forwarded-For address that is not itself
// a trusted proxy (or, without X-Forwarded-For, the same walk over the
// Forwarded header's for= values). Anything unreadable on the way stops the
// walk at the last hop known to be good. `xff` and `forwarded` hold every
// instance of their header, joined by ",".
std::string client_address(const CidrSet& proxies, const std::string& peer, std::string_view xff,
                           std::string_view forwarded);

}  // namespace tollix_server
