// Client addresses behind trusted proxies: the forwarded headers are believed from them and from no one else.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net_address.h"
#include "server_process.h"

namespace {

using namespace tollix_test;
using tollix_server::CidrSet;
using tollix_server::client_address;

// Checks which address counts as the client's when a request comes through a proxy. The first two
// tests call the address functions directly, on range sets built by this helper, which reports a
// range that fails to parse as a test failure with its error text. The later tests start a real
// server and send it uploads or raw requests, then compare the statuses and the log. Trust is set
// per server by its arguments, so the same headers can be tried with and without a trusted proxy.
CidrSet ranges(const std::vector<std::string>& texts) {
  CidrSet set;
  std::string error;
  EXPECT_TRUE(set.add_all(texts, error)) << error;
  return set;
}

TEST(TrustedProxies, ClientIsTheRightMostAddressNotAProxy) {
  const CidrSet proxies = ranges({"10.0.0.0/8", "2001:db8::/32", "127.0.0.1"});
  struct Case {
    const char* peer;
    const char* xff;
    const char* forwarded;
    const char* client;
  };
  const Case cases[] = {
      {"10.1.2.3", "203.0.113.7", "", "203.0.113.7"},
      {"10.1.2.3", "1.1.1.1, 203.0.113.7", "", "203.0.113.7"},  // a client's own XFF entry is ignored
      {"10.1.2.3", "198.51.100.2, 10.9.9.9", "", "198.51.100.2"},  // through two proxies
      {"10.1.2.3", "10.5.5.5, 10.9.9.9", "", "10.5.5.5"},  // proxies all the way: the farthest
      {"10.1.2.3", "203.0.113.7, garbage", "", "10.1.2.3"},  // unreadable: the last good hop
      {"10.1.2.3", "[2001:db9::1]:443", "", "2001:db9::1"},
      {"10.1.2.3", "203.0.113.7:5000", "", "203.0.113.7"},
      {"::ffff:10.1.2.3", "203.0.113.7", "", "203.0.113.7"},  // an IPv4 peer on a dual-stack socket
      {"2001:db8::5", "2001:0db9:0:0::1", "", "2001:db9::1"},  // written canonically
      {"10.1.2.3", "", "for=192.0.2.60;proto=https;by=10.1.2.3", "192.0.2.60"},
      {"10.1.2.3", "", "for=\"[2001:db9::17]:4711\", For=10.7.7.7", "2001:db9::17"},
      {"10.1.2.3", "", "for=_hidden", "10.1.2.3"},
      {"10.1.2.3", "198.51.100.2", "for=6.6.6.6", "198.51.100.2"},  // X-Forwarded-For wins
      {"198.51.100.9", "203.0.113.7", "for=6.6.6.6", "198.51.100.9"},  // not a proxy: headers ignored
      {"127.0.0.2", "203.0.113.7", "", "127.0.0.2"},  // a single address trusts no neighbour
  };
  for (const Case& c : cases) {
    EXPECT_EQ(client_address(proxies, c.peer, c.xff, c.forwarded), c.client)
        << c.peer << " | " << c.xff << " | " << c.forwarded;
  }
  // With an empty set even a private peer address is an ordinary client, so its own address comes
  // back.
  EXPECT_EQ(client_address(CidrSet(), "10.1.2.3", "203.0.113.7", ""), "10.1.2.3") << "no proxy trusted";
}

TEST(TrustedProxies, RangesParseOnlyWhenWhole) {
  tollix_server::Cidr range;
  for (const char* good : {"10.0.0.0/8", "0.0.0.0/0", "::1", "2001:db8::/32", "192.0.2.1"}) {
    EXPECT_TRUE(tollix_server::parse_cidr(good, range)) << good;
  }
  // 33 and 129 are one past the bit lengths of IPv4 and IPv6. The others lack an octet, have an
  // empty or non-numeric prefix, or are no address at all.
  for (const char* bad : {"10.0.0.0/33", "::/129", "10.0.0/8", "10.0.0.0/", "10.0.0.0/x", "example.org", ""}) {
    EXPECT_FALSE(tollix_server::parse_cidr(bad, range)) << bad;
  }
  const CidrSet set = ranges({"192.168.4.0/22"});
  EXPECT_TRUE(set.contains("192.168.7.255"));
  EXPECT_FALSE(set.contains("192.168.8.0"));
}

// Uploads from two players behind one proxy, and the same headers from a
// client that is not a proxy.
TEST(TrustedProxies, RateLimitAndLogFollowTheForwardedAddressOnlyFromATrustedProxy) {
  // Returns -1 when no reply came, which no HTTP status can equal, so a lost connection fails the
  // comparison.
  const auto upload = [](const ServerProcess& server, const std::string& forwarded_for, long long score) {
    httplib::Headers headers = {{"X-Forwarded-For", forwarded_for}};
    auto res = server.client()->Post("/tollix/savescores.php?", headers, upload_body("p", score, 0, 0),
                                     "application/x-www-form-urlencoded");
    return res ? res->status : -1;
  };
  {
    ServerProcess behind_proxy({"--rate-limit", "1", "--trusted-proxy", "127.0.0.0/8"});
    ASSERT_TRUE(behind_proxy.start());
    EXPECT_EQ(upload(behind_proxy, "198.51.100.1", 10), 200);
    EXPECT_EQ(upload(behind_proxy, "198.51.100.2", 11), 200) << "another player, another share";
    EXPECT_EQ(upload(behind_proxy, "198.51.100.1", 12), 429);
    const std::string log = behind_proxy.log();
    EXPECT_NE(log.find("client=198.51.100.2 proxy=127.0.0.1 method=POST"), std::string::npos) << log;
    EXPECT_NE(log.find("client=198.51.100.1 proxy=127.0.0.1 method=POST route=/tollix/savescores.php status=429"),
              std::string::npos)
        << log;
  }
  {
    ServerProcess direct({"--rate-limit", "1"});
    ASSERT_TRUE(direct.start());
    EXPECT_EQ(upload(direct, "198.51.100.1", 10), 200);
    EXPECT_EQ(upload(direct, "198.51.100.2", 11), 429) << "the header lifts no limit";
    const std::string log = direct.log();
    EXPECT_EQ(log.find("198.51.100."), std::string::npos) << "nor fakes an address in the log";
    // The method follows the client directly here: with no proxy believed, the line has no proxy
    // field.
    EXPECT_NE(log.find("client=127.0.0.1 method=POST route=/tollix/savescores.php status=429"), std::string::npos);
  }
}

// Requests refused before any route saw them still say who sent them, through
// which proxy, and what they asked for, taken from the request line itself.
TEST(TrustedProxies, RefusedRequestsAreLoggedWithTheirClientMethodAndRoute) {
  struct Case {
    const char* what;
    std::string request_line;
    const char* logged;  // after "client=... proxy=127.0.0.1 "
  };
  const Case cases[] = {
      {"a method that is no token", "brew/1 /tollix/getscores.php?tb=1 HTTP/1.1",
       "method=brew/1 route=/tollix/getscores.php status=400"},
      {"an unknown method", "BREW /tollix/getscores.php?tb=1 HTTP/1.1",
       "method=BREW route=/tollix/getscores.php status=404"},
      {"a double space", "GET  /tollix/style.css HTTP/1.1", "method=GET route=/tollix/style.css status=400"},
      {"a version that is none", "GET /tollix/ HTTP/7", "method=GET route=/tollix/ status=400"},
      {"a space in the target", "GET /tollix/get scores.php HTTP/1.1", "method=GET route=/tollix/get status=400"},
  };
  ServerProcess server({"--trusted-proxy", "127.0.0.0/8"});
  ASSERT_TRUE(server.start());
  // A raw socket is used because these request lines are malformed on purpose. The ASSERT returns
  // from the lambda only, which must therefore return void.
  const auto send = [&](const std::string& request) {
    const int fd = connect_raw(server.port());
    ASSERT_GE(fd, 0);
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buf[4096];
    // Reads and drops the reply until the server closes or the socket's receive timeout ends the
    // wait, so the requests are handled one after another.
    while (::recv(fd, buf, sizeof buf, 0) > 0) {
    }
    ::close(fd);
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string client = "198.51.100." + std::to_string(++n);
    send(c.request_line + "\r\nHost: a\r\nX-Forwarded-For: " + client + "\r\nConnection: close\r\n\r\n");
  }
  // One the front refuses itself, by the same rule.
  send("POST /tollix/savescores.php HTTP/1.1\r\nHost: a\r\nForwarded: for=198.51.100.9\r\n"
       "Transfer-Encoding: chunked\r\n\r\n");
  // The log is read only after the server has exited, when it can write no more lines.
  server.stop();
  const std::string log = server.log();
  // Counting restarts so that each case meets the address it was sent with.
  n = 0;
  for (const Case& c : cases) {
    const std::string expected = "client=198.51.100." + std::to_string(++n) + " proxy=127.0.0.1 " + c.logged;
    EXPECT_NE(log.find(expected), std::string::npos) << c.what << ": " << expected << "\n" << log;
  }
  // The body is chunked and has no Content-Length, hence 411. The address comes from the Forwarded
  // header this time.
  EXPECT_NE(log.find("client=198.51.100.9 proxy=127.0.0.1 method=POST route=/tollix/savescores.php status=411"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("client=\"\""), std::string::npos) << log;
}

}  // namespace
