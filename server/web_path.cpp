// The file a request under /tollix/play/ names, checked before the disk is asked.
#include "web_path.h"

#include <algorithm>

#include "form.h"

namespace tollix_server {

PathVerdict web_path(std::string_view rest, std::string& relative) {
  rest = rest.substr(0, rest.find_first_of("?#"));
  // Decoded once: "%252e" stays the three characters "%2e", a name and not a dot.
  std::string decoded;
  if (!percent_decode(rest, decoded, false)) return PathVerdict::bad_encoding;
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
