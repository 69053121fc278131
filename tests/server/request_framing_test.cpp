// Where one request ends in a connection's bytes, and which ones are refused unread.
#include <gtest/gtest.h>

#include "request_framing.h"

namespace {

using tollix_server::FrameStatus;
using tollix_server::frame_request;

struct Case {
  const char* what;
  std::string bytes;
  FrameStatus status;
  size_t length;
};

TEST(FrameRequest, FindsTheEndOrTheReasonToRefuse) {
  const std::string get = "GET /tollix/getscores.php?tb=0 HTTP/1.1\r\nHost: a\r\n\r\n";
  const std::string post_head = "POST /tollix/savescores.php? HTTP/1.1\r\nContent-Length: 5\r\n\r\n";
  const Case cases[] = {
      {"get", get, FrameStatus::complete, get.size()},
      {"get cut short", get.substr(0, get.size() - 2), FrameStatus::incomplete, 0},
      {"post whole", post_head + "a=1&b", FrameStatus::complete, post_head.size() + 5},
      {"post body cut", post_head + "a=1", FrameStatus::incomplete, 0},
      {"two pipelined", get + get, FrameStatus::complete, get.size()},
      {"post then get", post_head + "a=1&b" + get, FrameStatus::complete, post_head.size() + 5},
      {"header name in any case", "POST / HTTP/1.1\r\ncOnTeNt-LeNgTh: 2\r\n\r\nab", FrameStatus::complete, 40},
      {"same length twice", "POST / HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nab",
       FrameStatus::complete, 59},
      {"body over the limit", "POST / HTTP/1.1\r\nContent-Length: 4097\r\n\r\n", FrameStatus::body_too_large, 0},
      {"length of 30 digits", "POST / HTTP/1.1\r\nContent-Length: 999999999999999999999999999999\r\n\r\n",
       FrameStatus::body_too_large, 0},
      {"length not a number", "POST / HTTP/1.1\r\nContent-Length: 12a\r\n\r\n", FrameStatus::bad_length, 0},
      {"empty length", "POST / HTTP/1.1\r\nContent-Length:\r\n\r\n", FrameStatus::bad_length, 0},
      {"two different lengths", "POST / HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nabc",
       FrameStatus::bad_length, 0},
      {"chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", FrameStatus::chunked, 0},
      {"endless header", "GET / HTTP/1.1\r\nX: " + std::string(9000, 'a'), FrameStatus::header_too_large, 0},
      {"long header still coming", "GET / HTTP/1.1\r\nX: " + std::string(8000, 'a'), FrameStatus::incomplete, 0},
  };
  for (const Case& c : cases) {
    const auto frame = frame_request(c.bytes, 8192, 4096);
    EXPECT_EQ(frame.status, c.status) << c.what;
    if (c.status == FrameStatus::complete) {
      EXPECT_EQ(frame.length, c.length) << c.what;
    }
  }
}

}  // namespace
