// Finds where one HTTP/1.1 request ends in a connection's input bytes.
#include "request_framing.h"

#include <cctype>

namespace tollix_server {

namespace {

bool name_is(std::string_view name, std::string_view wanted) {
  if (name.size() != wanted.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(name[i])) != wanted[i]) return false;
  }
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A header field name: RFC 9110 token characters only, so white space
// before the colon (or anywhere in the name) is refused, not taken as an
// unknown header.
bool is_token(std::string_view name) {
  if (name.empty()) return false;
  for (char ch : name) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) != 0) continue;
    if (std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) == std::string_view::npos) return false;
  }
  return true;
}

// Every line ends in CRLF (no bare CR or LF), none is folded onto the one
// before, and no byte is NUL.
bool lines_are_plain(std::string_view head) {
  for (size_t i = 0; i < head.size(); ++i) {
    const char c = head[i];
    if (c == '\0') return false;
    if (c == '\r' && (i + 1 >= head.size() || head[i + 1] != '\n')) return false;
    if (c == '\n' && (i == 0 || head[i - 1] != '\r')) return false;
    if (c == '\n' && i + 1 < head.size() && (head[i + 1] == ' ' || head[i + 1] == '\t')) return false;
  }
  return true;
}

}  // namespace

Frame frame_request(std::string_view buffer, size_t max_header_bytes, size_t max_body_bytes) {
  Frame frame;
  const size_t end = buffer.substr(0, max_header_bytes).find("\r\n\r\n");
  if (end == std::string_view::npos) {
    if (buffer.size() >= max_header_bytes) frame.status = FrameStatus::header_too_large;
    return frame;
  }
  const size_t head_length = end + 4;
  const std::string_view head = buffer.substr(0, end);

  // The handler parses the request again: any line the two parsers might
  // split or name differently would let a body pass as a request of its own.
  if (!lines_are_plain(head)) {
    frame.status = FrameStatus::bad_header;
    frame.problem = "a line not ended by CRLF, folded or holding NUL";
    return frame;
  }
  bool have_length = false;
  bool have_encoding = false;
  size_t content_length = 0;
  size_t pos = head.find("\r\n");
  while (pos != std::string_view::npos) {
    const size_t start = pos + 2;
    const size_t next = head.find("\r\n", start);
    const std::string_view line = head.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start);
    pos = next;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || !is_token(line.substr(0, colon))) {
      frame.status = FrameStatus::bad_header;
      frame.problem = "a header field name that is not a token (white space before the colon?)";
      return frame;
    }
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = trim(line.substr(colon + 1));
    if (name_is(name, "transfer-encoding")) {
      have_encoding = true;
      continue;
    }
    if (!name_is(name, "content-length")) continue;
    if (value.empty()) {
      frame.status = FrameStatus::bad_length;
      return frame;
    }
    // Saturates just past the limit, so no length can overflow.
    size_t v = 0;
    for (char c : value) {
      if (c < '0' || c > '9') {
        frame.status = FrameStatus::bad_length;
        return frame;
      }
      v = v * 10 + static_cast<size_t>(c - '0');
      if (v > max_body_bytes) v = max_body_bytes + 1;
    }
    if (have_length && v != content_length) {
      frame.status = FrameStatus::bad_length;
      return frame;
    }
    have_length = true;
    content_length = v;
  }
  if (have_encoding) {
    frame.status = have_length ? FrameStatus::bad_header : FrameStatus::chunked;
    frame.problem = "both Content-Length and Transfer-Encoding";
    return frame;
  }
  if (content_length > max_body_bytes) {
    frame.status = FrameStatus::body_too_large;
    return frame;
  }
  frame.content_length = content_length;
  if (buffer.size() < head_length + content_length) return frame;
  frame.status = FrameStatus::complete;
  frame.length = head_length + content_length;
  return frame;
}

}  // namespace tollix_server
