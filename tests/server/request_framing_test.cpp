// Where one request ends in a connection's bytes, and which ones are refused unread.
#include <gtest/gtest.h>

#include "request_framing.h"

namespace {

using tollix_server::FrameStatus;
using tollix_server::frame_request;

// Feeds byte strings to frame_request and checks the verdict, and for a complete request its
// length too. Both tests walk a table of rows and print the failing row's label, so a new case is
// one more row. The first table covers whole, cut, pipelined and oversized requests; the second
// holds header blocks that must all end in bad_header. Both use the same limits, 8192 for the
// header and 4096 for the body.
struct Case {
  const char* what;
  std::string bytes;
  FrameStatus status;
  size_t length;
};

TEST(FrameRequest, FindsTheEndOrTheReasonToRefuse) {
  const std::string get = "GET /tollix/getscores.php?tb=0 HTTP/1.1\r\nHost: a\r\n\r\n";
  const std::string post_head = "POST /tollix/savescores.php? HTTP/1.1\r\nContent-Length: 5\r\n\r\n";
  // A length runs from the first byte to the end of the body and leaves out what follows, so two
  // pipelined GETs report the size of one. The literal 40 is a 17-byte request line, a 19-byte
  // length header, the 2-byte blank line and 2 body bytes; 59 has one more length header.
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
    // A declared 4097 is one past the body limit and is refused before any body arrives. The
    // header with 8000 letters is 8019 bytes, still under 8192, so it may yet end.
    const auto frame = frame_request(c.bytes, 8192, 4096);
    EXPECT_EQ(frame.status, c.status) << c.what;
    if (c.status == FrameStatus::complete) {
      EXPECT_EQ(frame.length, c.length) << c.what;
    }
  }
}

// Each of these would let a front and a parser behind it disagree on where
// the request ends; the rest of the bytes would then run as a second request.
TEST(FrameRequest, RefusesEveryUsualSmugglingForm) {
  const std::string line = "POST /tollix/savescores.php? HTTP/1.1\r\nHost: a\r\n";
  const struct {
    const char* what;
    // One row holds a NUL, and its explicit count of 10 keeps the bytes behind it, which a plain
    // literal would lose.
    std::string headers;
  } cases[] = {
      {"blank before the colon", "Content-Length : 5\r\n"},
      {"tab before the colon", "Content-Length\t: 5\r\n"},
      {"blank before the colon of an encoding", "Transfer-Encoding : chunked\r\n"},
      {"blank inside a name", "Content Length: 5\r\n"},
      {"line without a colon", "Content-Length 5\r\n"},
      {"line folded onto the one before", "X-A: b\r\n Content-Length: 5\r\n"},
      {"tab-folded line", "X-A: b\r\n\tContent-Length: 5\r\n"},
      {"bare LF inside the header", "X-A: b\nContent-Length: 5\r\n"},
      {"bare CR inside the header", "X-A: b\rContent-Length: 5\r\n"},
      {"NUL in a header", std::string("X-A: b\0c\r\n", 10)},
      {"length then encoding", "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n"},
      {"encoding then length", "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n"},
      {"length with an odd encoding", "Content-Length: 5\r\nTransfer-Encoding: xchunked\r\n"},
      {"length with an encoding in odd case", "Content-Length: 5\r\ntRaNsFeR-eNcOdInG: chunked\r\n"},
      {"empty name", ": 5\r\n"},
  };
  for (const auto& c : cases) {
    // The added CRLF closes the header block and "name=" is exactly 5 bytes, so a lenient parser
    // honouring the length of 5 would find a whole request here.
    const auto frame = frame_request(line + c.headers + "\r\nname=", 8192, 4096);
    EXPECT_EQ(frame.status, FrameStatus::bad_header) << c.what;
  }
}

}  // namespace
