// What a request's own bytes say, for requests no parser has read (or would).
#include "raw_request.h"

#include <algorithm>

namespace tollix_server {

namespace {

// Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61) and leaves '-' (0x2D) as it is, so the case of
// a header name does not matter.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x | 0x20) == (y | 0x20);
         });
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

RequestWords request_words(std::string_view in) {
  // Without a CRLF `find` gives npos, and the clamp makes the whole input the line.
  std::string_view line = in.substr(0, std::min(in.find("\r\n"), in.size()));
  const size_t a = std::min(line.find(' '), line.size());
  std::string_view target = a < line.size() ? line.substr(a + 1) : std::string_view{};
  // A request line with a run of spaces is refused, but its log line still
  // names the target.
  target.remove_prefix(std::min(target.find_first_not_of(' '), target.size()));
  target = target.substr(0, std::min(target.find(' '), target.size()));
  // Both views point into `in`, so its bytes must outlive the result. "GET  /x HTTP/1.1" gives
  // "GET" and "/x".
  return RequestWords{line.substr(0, std::min<size_t>(a, 16)), target.substr(0, 200)};
}

std::string raw_header_values(std::string_view request, std::string_view name) {
  std::string out;
  // `at` stays on the newline before the next line to read, so the request line is skipped.
  size_t at = request.find('\n');
  while (at != std::string_view::npos && at + 1 < request.size()) {
    const size_t end = std::min(request.find('\n', at + 1), request.size());
    const std::string_view line = request.substr(at + 1, end - at - 1);
    // `trimmed` also drops the '\r' left by splitting at '\n', so a bare CRLF counts as empty and
    // the body is not searched.
    if (trimmed(line).empty()) break;  // the head ends here
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos && same_name(line.substr(0, colon), name)) {
      if (!out.empty()) out += ',';
      out += trimmed(line.substr(colon + 1));
    }
    at = end < request.size() ? end : std::string_view::npos;
  }
  return out;
}

std::string forwarded_client(const CidrSet& proxies, const std::string& peer, std::string_view request) {
  // Forwarding headers count only from a listed proxy; otherwise a client could claim another
  // address.
  if (!proxies.contains(peer)) return peer;
  return client_address(proxies, peer, raw_header_values(request, "X-Forwarded-For"),
                        raw_header_values(request, "Forwarded"));
}

}  // namespace tollix_server
