// Range on the service's GET answers: one part or the whole, never one copy per range asked.
#include "byte_range.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "server_process.h"

namespace {

using namespace tollix_server;
using namespace tollix_test;

// Checks byte ranges from the parsing functions up to the running service. The first two tests
// call the functions directly: one chooses between a part, the whole and a refusal, the other
// lifts the range headers out of a raw request. The last test sends such requests to a real server
// process and compares status, Content-Range and body with the page fetched without a range. The
// rule held throughout is that an answer carries the content at most once, however many ranges are
// asked for.
TEST(ByteRange, ChoosesOnePartTheWholeOrNothing) {
  struct Case {
    const char* header;
    RangeChoice::Kind kind;
    // Meaningful only for a part; the other kinds leave both at 0 and the loop does not compare
    // them.
    uint64_t first, length;
  };
  const uint64_t size = 100;
  // Both ends of a range are inclusive, so 0-9 is 10 bytes, and 95-500 is cut to 95-99, which is
  // 5. Several ranges give the whole as soon as one of them can be met, and a refusal only when
  // none can. The 20-digit start does not fit in 64 bits and counts as unreadable, not as past the
  // end.
  const Case cases[] = {
      {"", RangeChoice::whole, 0, 0},
      {"bytes=0-9", RangeChoice::part, 0, 10},
      {"bytes=90-", RangeChoice::part, 90, 10},
      {"bytes=95-500", RangeChoice::part, 95, 5},    // the end is cut to the size
      {"bytes=-10", RangeChoice::part, 90, 10},      // the last ten
      {"bytes=-500", RangeChoice::part, 0, 100},
      {"Bytes = 3-4", RangeChoice::part, 3, 2},
      {"bytes=0-9, ,", RangeChoice::part, 0, 10},    // empty list elements mean nothing
      {"bytes=0-,0-,0-", RangeChoice::whole, 0, 0},  // the amplification: never one copy per range
      {"bytes=0-9,20-29", RangeChoice::whole, 0, 0},
      {"bytes=0-9,500-", RangeChoice::whole, 0, 0},
      {"bytes=100-", RangeChoice::unsatisfiable, 0, 0},
      {"bytes=100-,200-300", RangeChoice::unsatisfiable, 0, 0},
      {"bytes=-0", RangeChoice::unsatisfiable, 0, 0},
      {"bytes=5-2", RangeChoice::whole, 0, 0},       // unreadable: served as if not asked
      {"bytes=x-1", RangeChoice::whole, 0, 0},
      {"bytes=1", RangeChoice::whole, 0, 0},
      {"bytes=", RangeChoice::whole, 0, 0},
      {"items=0-9", RangeChoice::whole, 0, 0},
      {"bytes=99999999999999999999-", RangeChoice::whole, 0, 0},
  };
  for (const Case& c : cases) {
    const RangeChoice got = choose_range(c.header, size);
    EXPECT_EQ(got.kind, c.kind) << c.header;
    if (c.kind == RangeChoice::part) {
      EXPECT_EQ(got.first, c.first) << c.header;
      EXPECT_EQ(got.length, c.length) << c.header;
    }
  }
  // Empty content has no byte 0, so even the widest open range cannot be met.
  EXPECT_EQ(choose_range("bytes=0-", 0).kind, RangeChoice::unsatisfiable);
  // The last position is first + length - 1, here 90 + 10 - 1 = 99. A refusal names only the total
  // size.
  EXPECT_EQ(content_range({RangeChoice::part, 90, 10}, 100), "bytes 90-99/100");
  EXPECT_EQ(content_range({RangeChoice::unsatisfiable, 0, 0}, 100), "bytes */100");
}

TEST(ByteRange, TakesRangeHeadersOutOfTheRequest) {
  // Three spellings of the names, with other headers in between, to show that case does not matter
  // and that the remaining lines keep their order.
  const std::string request =
      "GET / HTTP/1.1\r\nHost: a\r\nrange: bytes=0-1\r\nX: y\r\nIf-Range: \"e\"\r\nRANGE: bytes=5-6\r\n\r\n";
  std::string stripped;
  RangeHeaders found;
  ASSERT_TRUE(take_range_headers(request, stripped, found));
  EXPECT_EQ(stripped, "GET / HTTP/1.1\r\nHost: a\r\nX: y\r\n\r\n");
  EXPECT_EQ(found.range, "bytes=0-1,bytes=5-6");  // two headers are two ranges: the whole answer
  EXPECT_TRUE(found.if_range);
  // Names are compared whole: X-Range merely ends in the word, so nothing is taken out and the
  // result is false.
  EXPECT_FALSE(take_range_headers("GET / HTTP/1.1\r\nHost: a\r\nX-Range: 1\r\n\r\n", stripped, found));
}

// Everything the service sends back on one connection for `request`.
std::string exchange(int port, const std::string& request) {
  const int fd = connect_raw(port);
  if (fd < 0) return {};
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string got;
  char buf[65536];
  // Reads until the peer closes or an error comes, so the request must ask for Connection: close;
  // on a connection kept open this would go on waiting.
  for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) got.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return got;
}

TEST(ByteRange, TheServiceAnswersManyRangesWithTheWholePageOnce) {
  ServerProcess server;
  ASSERT_TRUE(server.start());
  std::string ok;
  // Fills the store so that the page is long enough for the ranges below. The page is then fetched
  // from the restarted service, and its size is the measure for all that follows.
  ASSERT_EQ(run_server_command({"seed", "--db", server.db(), "--count", "300"}, ok), 0);
  ASSERT_EQ(server.stop(), 0);
  ASSERT_TRUE(server.start());
  const auto page = server.client()->Get("/tollix/");
  ASSERT_TRUE(page);
  const size_t size = page->body.size();
  ASSERT_GT(size, 1000u);

  // Builds "0-,0-,...": 1000 ranges in 2999 characters, each asking for the whole page.
  std::string many;
  for (int i = 0; i < 1000; ++i) many += i ? ",0-" : "0-";
  const std::string answer =
      exchange(server.port(), "GET /tollix/ HTTP/1.1\r\nHost: a\r\nRange: bytes=" + many + "\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(answer.substr(0, 15), "HTTP/1.1 200 OK");
  // What remains after the blank line that ends the headers must be exactly one page; a copy per
  // range would be 1000 times that.
  EXPECT_EQ(answer.size() - (answer.find("\r\n\r\n") + 4), size);

  struct Case {
    const char* range;
    int status;
    std::string content_range;
    std::string body;
  };
  // The last seven bytes run from size - 7 to size - 1. The refusal case relies on the page being
  // shorter than a million bytes.
  const Case cases[] = {
      {"bytes=0-14", 206, "bytes 0-14/" + std::to_string(size), page->body.substr(0, 15)},
      {"bytes=-7", 206, "bytes " + std::to_string(size - 7) + "-" + std::to_string(size - 1) + "/" +
                            std::to_string(size), page->body.substr(size - 7)},
      {"bytes=0-1,0-1", 200, "", page->body},
      {"bytes=999999-", 416, "bytes */" + std::to_string(size), ""},
  };
  for (const Case& c : cases) {
    const auto res = server.client()->Get("/tollix/", {{"Range", c.range}});
    ASSERT_TRUE(res) << c.range;
    EXPECT_EQ(res->status, c.status) << c.range;
    EXPECT_EQ(res->get_header_value("Content-Range"), c.content_range) << c.range;
    EXPECT_EQ(res->body, c.body) << c.range;
  }
  // The tables have no validator, so an If-Range can never match: the whole answer.
  const auto guarded = server.client()->Get("/tollix/getscores.php?tb=0", {{"Range", "bytes=0-0"}, {"If-Range", "\"x\""}});
  ASSERT_TRUE(guarded);
  EXPECT_EQ(guarded->status, 200);
  // The range asked for a single byte, so a longer body shows that it was ignored.
  EXPECT_GT(guarded->body.size(), 1u);
  server.stop();  // a good answer's line may come a moment later; a stop writes it
  EXPECT_NE(server.log().find("route=/tollix/ status=206"), std::string::npos);
}

}  // namespace
