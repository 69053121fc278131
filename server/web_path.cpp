// The file a request under /tollix/play/ names, checked before the disk is asked.
#include "web_path.h"

#include <algorithm>

namespace tollix_server {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

PathVerdict web_path(std::string_view rest, std::string& relative) {
  rest = rest.substr(0, rest.find_first_of("?#"));
  std::string decoded;
  decoded.reserve(rest.size());
  // Decoded once: "%252e" stays the three characters "%2e", a name and not a dot.
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      decoded += rest[i];
      continue;
    }
    if (i + 2 >= rest.size()) return PathVerdict::bad_encoding;
    const int hi = hex_value(rest[i + 1]), lo = hex_value(rest[i + 2]);
    if (hi < 0 || lo < 0) return PathVerdict::bad_encoding;
    decoded += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  if (decoded.empty() || decoded.back() == '/') decoded += "index.html";
  size_t start = 0;
  while (start <= decoded.size()) {
    const size_t end = std::min(decoded.find('/', start), decoded.size());
    const std::string_view segment(decoded.data() + start, end - start);
    if (segment.empty() || segment.front() == '.') return PathVerdict::refused;
    for (const char c : segment) {
      const auto u = static_cast<unsigned char>(c);
      if (u < 0x20 || u == 0x7f || c == '\\') return PathVerdict::refused;
    }
    start = end + 1;
  }
  relative = std::move(decoded);
  return PathVerdict::ok;
}

}  // namespace tollix_server
