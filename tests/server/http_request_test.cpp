// The service's own reading of a framed request and writing of its answer.
#include <gtest/gtest.h>
#include <zlib.h>

#include "http_answer.h"
#include "http_request.h"

namespace {

using namespace tollix_server;

// Feeds raw request bytes to parse_request and checks the path, parameters, headers and body it
// fills in, then passes parsed requests through AnswerFraming::of and write_answer and reads the
// bytes that come out. Parsing cases run from a table, where an unreadable request is checked for
// its refusal and nothing else. The answer cases share one page of 4000 equal bytes, so they
// differ only in method, headers and the close flag.
TEST(HttpRequest, ReadsWhatTheRoutesAskFor) {
  struct Case {
    const char* bytes;
    bool readable;
    const char* path;
    const char* tb;
    bool keep_alive;
  };
  // A plus stays a plus in the path but becomes a space in the query. A broken escape in a query
  // value (%zz) leaves the request readable with tb empty, while one in the path (%2) makes the
  // whole request unreadable. HTTP/1.1 keeps the connection unless told to close; HTTP/1.0 closes
  // unless asked to keep it.
  const Case cases[] = {
      {"GET /tollix/getscores.php?tb=1 HTTP/1.1\r\nHost: t\r\n\r\n", true, "/tollix/getscores.php", "1", true},
      {"GET /tollix/get%73cores.php?x=1&tb=%32 HTTP/1.1\r\n\r\n", true, "/tollix/getscores.php", "2", true},
      {"GET /a+b?tb=a+b HTTP/1.1\r\n\r\n", true, "/a+b", "a b", true},
      {"GET /x?tb=%zz HTTP/1.1\r\n\r\n", true, "/x", "", true},
      {"GET /x HTTP/1.1\r\nConnection: close\r\n\r\n", true, "/x", "", false},
      {"GET /x HTTP/1.0\r\n\r\n", true, "/x", "", false},
      {"GET /x HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", true, "/x", "", true},
      {"GET /x%2 HTTP/1.1\r\n\r\n", false, "", "", true},
      {"GET /x HTTP/2.0\r\n\r\n", false, "", "", true},
      {"get /x HTTP/1.1\r\n\r\n", false, "", "", true},
      {"GET  /x HTTP/1.1\r\n\r\n", false, "", "", true},
      {"GET /x HTTP/1.1\r\nno colon\r\n\r\n", false, "", "", true},
  };
  for (const Case& c : cases) {
    HttpRequest r;
    ASSERT_EQ(parse_request(c.bytes, r), c.readable) << c.bytes;
    if (!c.readable) continue;
    EXPECT_EQ(r.path, c.path) << c.bytes;
    EXPECT_EQ(r.param("tb"), c.tb) << c.bytes;
    EXPECT_EQ(r.keep_alive, c.keep_alive) << c.bytes;
  }
}

TEST(HttpRequest, HeadersCompareWithoutCaseAndSplitListsJoin) {
  HttpRequest r;
  ASSERT_TRUE(parse_request("POST /u HTTP/1.1\r\nx-forwarded-for: 1.2.3.4\r\nHost: t\r\n"
                            "X-Forwarded-For:  5.6.7.8 \r\nContent-Length: 3\r\n\r\na=1",
                            r));
  // header gives the first of the repeated lines, while joined puts their values together in
  // order, trimmed of the blanks round them.
  EXPECT_EQ(r.header("X-FORWARDED-FOR"), "1.2.3.4");
  EXPECT_EQ(r.joined("X-Forwarded-For"), "1.2.3.4,5.6.7.8");
  EXPECT_EQ(r.body, "a=1");
  EXPECT_EQ(r.header("Forwarded"), "");
}

std::string gunzip(std::string_view in) {
  z_stream z{};
  // The added 16 makes zlib expect a gzip header and trailer; with 15 alone it would reject the
  // answer's body.
  inflateInit2(&z, 15 + 16);
  std::string out(1 << 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

TEST(HttpAnswer, HeadHasNoBodyAndPagesAreZippedOnlyWhenAccepted) {
  Answer page;
  page.set(std::string(4000, 'x'), "text/html; charset=utf-8");
  const auto written = [&](const char* request, bool close) {
    HttpRequest r;
    EXPECT_TRUE(parse_request(request, r));
    std::string out;
    write_answer(page, AnswerFraming::of(r, close, 5, 100), out);
    return out;
  };
  const std::string plain = written("GET / HTTP/1.1\r\n\r\n", false);
  EXPECT_NE(plain.find("\r\nContent-Length: 4000\r\nKeep-Alive: timeout=5, max=100\r\n"), std::string::npos) << plain;
  EXPECT_EQ(plain.substr(plain.size() - 4000), std::string(4000, 'x'));

  const std::string head = written("HEAD / HTTP/1.1\r\n\r\n", true);
  EXPECT_NE(head.find("\r\nConnection: close\r\n"), std::string::npos);
  EXPECT_EQ(head.substr(head.size() - 4), "\r\n\r\n") << "no body after the headers";

  const std::string zipped = written("GET / HTTP/1.1\r\nAccept-Encoding: br, gzip\r\n\r\n", false);
  ASSERT_NE(zipped.find("Content-Encoding: gzip"), std::string::npos);
  EXPECT_EQ(gunzip(zipped.substr(zipped.find("\r\n\r\n") + 4)), std::string(4000, 'x'));
  // Naming gzip is not enough: a quality of 0 declares it unacceptable, so the page must go out
  // plain.
  EXPECT_EQ(written("GET / HTTP/1.1\r\nAccept-Encoding: gzip;q=0\r\n\r\n", false).find("Content-Encoding"),
            std::string::npos);
}

}  // namespace
