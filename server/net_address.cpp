// Address ranges (CIDR) and the client address of a request that came through trusted proxies.
#include "net_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace tollix_server {

namespace {

// Brings addresses and ranges into one 16-byte form and uses it to decide which address a request
// counts as coming from. parse_ip() puts an IPv4 address behind the prefix below, and parse_cidr()
// lengthens IPv4 prefixes by 96 bits to match, so contains() can compare bytes without asking for
// the family. client_address() joins the parts: it checks the peer, splits the header into nodes
// and walks them from the right, nearest proxy first.
constexpr uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

bool is_mapped_v4(const IpAddress& a) { return std::memcmp(a.bytes.data(), kMappedPrefix, 12) == 0; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// One node of a forwarding chain: a plain address, "[v6]", "[v6]:port" or
// "v4:port" (proxies differ in what they write).
bool parse_node(std::string_view text, IpAddress& out) {
  text = trim(text);
  // Forwarded puts quotes around nodes holding brackets or colons, so they come off before the
  // bracket test.
  if (text.size() > 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string_view::npos) return false;
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return false;
    // The text after the bracket must be empty or begin with ":", but the port itself is dropped
    // unread.
    return parse_ip(text.substr(1, close - 1), out);
  }
  if (parse_ip(text, out)) return true;
  const size_t colon = text.find(':');
  if (colon != std::string_view::npos && text.find(':', colon + 1) == std::string_view::npos) {
    return parse_ip(text.substr(0, colon), out);
  }
  return false;
}

// Writes mapped addresses in dotted form, so an IPv4 client gets the same text whether or not it
// was written with "::ffff:".
std::string address_text(const IpAddress& a) {
  char buf[INET6_ADDRSTRLEN] = "";
  if (is_mapped_v4(a)) {
    inet_ntop(AF_INET, a.bytes.data() + 12, buf, sizeof buf);
  } else {
    inet_ntop(AF_INET6, a.bytes.data(), buf, sizeof buf);
  }
  return buf;
}

// Keeps empty parts: "a,,b" gives three and an empty text gives one. The walk needs them, since an
// empty node must stop it rather than be skipped.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// The for= value of each Forwarded element; an element without one yields an
// empty node, which stops the walk.
std::vector<std::string_view> forwarded_for(std::string_view header) {
  std::vector<std::string_view> nodes;
  for (std::string_view element : split(header, ',')) {
    std::string_view node;
    for (std::string_view pair : split(element, ';')) {
      pair = trim(pair);
      // The name matches in either case. "for=" without a value leaves the node empty, and a
      // repeated for= within one element overrides the earlier one.
      if (pair.size() > 4 && (pair[0] == 'f' || pair[0] == 'F') && (pair[1] == 'o' || pair[1] == 'O') &&
          (pair[2] == 'r' || pair[2] == 'R') && pair[3] == '=') {
        node = pair.substr(4);
      }
    }
    nodes.push_back(node);
  }
  return nodes;
}

}  // namespace

bool parse_ip(std::string_view text, IpAddress& out) {
  // inet_pton needs a terminated string, so the length must stay below the buffer size to leave
  // room for the zero.
  if (text.empty() || text.size() >= INET6_ADDRSTRLEN) return false;
  char buf[INET6_ADDRSTRLEN];
  std::memcpy(buf, text.data(), text.size());
  buf[text.size()] = '\0';
  in_addr v4{};
  if (inet_pton(AF_INET, buf, &v4) == 1) {
    std::memcpy(out.bytes.data(), kMappedPrefix, 12);
    std::memcpy(out.bytes.data() + 12, &v4, 4);
    return true;
  }
  return inet_pton(AF_INET6, buf, out.bytes.data()) == 1;
}

// On false, out.base may already have been overwritten. Bits of the base beyond the prefix are
// kept as given, since contains() masks them away.
bool parse_cidr(std::string_view text, Cidr& out) {
  const size_t slash = text.find('/');
  const std::string_view address = text.substr(0, slash);
  if (!parse_ip(address, out.base)) return false;
  const bool v4 = address.find(':') == std::string_view::npos;
  const int width = v4 ? 32 : 128;
  int prefix = width;
  if (slash != std::string_view::npos) {
    const std::string_view digits = text.substr(slash + 1);
    // Three digits are enough for 128 and keep the sum below from overflowing.
    if (digits.empty() || digits.size() > 3) return false;
    prefix = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      prefix = prefix * 10 + (c - '0');
    }
    if (prefix > width) return false;
  }
  out.prefix = v4 ? prefix + 96 : prefix;
  return true;
}

// Ranges before the bad entry stay in the set. On success `error` is left untouched.
bool CidrSet::add_all(const std::vector<std::string>& texts, std::string& error) {
  for (const std::string& t : texts) {
    Cidr range;
    if (!parse_cidr(t, range)) {
      error = "not an address or address range (CIDR): " + t;
      return false;
    }
    ranges_.push_back(range);
  }
  return true;
}

bool CidrSet::contains(const IpAddress& address) const {
  return std::any_of(ranges_.begin(), ranges_.end(), [&](const Cidr& r) {
    // An IPv4 /12 is stored as 108: 13 whole bytes are compared, then the upper 4 bits of the next
    // one under mask 0xf0.
    const int whole = r.prefix / 8;
    if (std::memcmp(address.bytes.data(), r.base.bytes.data(), static_cast<size_t>(whole)) != 0) return false;
    const int rest = r.prefix % 8;
    // Needed for a full prefix of 128 too, where `whole` is 16 and the next byte would lie past
    // the array.
    if (rest == 0) return true;
    const uint8_t mask = static_cast<uint8_t>(0xff << (8 - rest));
    return (address.bytes[static_cast<size_t>(whole)] & mask) == (r.base.bytes[static_cast<size_t>(whole)] & mask);
  });
}

bool CidrSet::contains(std::string_view address_text) const {
  IpAddress a;
  return !ranges_.empty() && parse_ip(address_text, a) && contains(a);
}

CidrSet CidrSet::loopback() {
  CidrSet set;
  std::string ignored;
  set.add_all({"127.0.0.0/8", "::1/128"}, ignored);
  return set;
}

std::string client_address(const CidrSet& proxies, const std::string& peer, std::string_view xff,
                           std::string_view forwarded) {
  if (proxies.empty() || (xff.empty() && forwarded.empty()) || !proxies.contains(peer)) return peer;
  // A proxy that writes X-Forwarded-For may pass a client's Forwarded header
  // through untouched, so the header it does write comes first.
  const std::vector<std::string_view> nodes = !xff.empty() ? split(xff, ',') : forwarded_for(forwarded);
  std::string client = peer;
  // With "a, b, p" and only p a trusted proxy, p is passed, b is returned and a is never looked
  // at. If every node is trusted, the left-most one is returned; if the right-most is unreadable,
  // the peer is.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    IpAddress hop;
    if (!parse_node(*it, hop)) break;
    client = address_text(hop);
    if (!proxies.contains(hop)) break;
  }
  return client;
}

}  // namespace tollix_server
