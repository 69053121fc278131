// Finds where one HTTP/1.1 request ends in a connection's input bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace tollix_server {

enum class FrameStatus {
  incomplete,        // wait for more bytes
  complete,          // `length` bytes hold the request line, headers and body
  header_too_large,  // no blank line within the header limit
  body_too_large,    // Content-Length above the body limit
  bad_length,        // Content-Length unreadable or given twice with different values
  chunked,           // Transfer-Encoding: the leaderboard's clients never send it
  bad_header,        // a header line another parser could read differently (smuggling)
};

struct Frame {
  FrameStatus status = FrameStatus::incomplete;
  size_t length = 0;
  size_t content_length = 0;
  const char* problem = "";  // with bad_header: what was wrong, for the log
};

Frame frame_request(std::string_view buffer, size_t max_header_bytes, size_t max_body_bytes);

}  // namespace tollix_server
