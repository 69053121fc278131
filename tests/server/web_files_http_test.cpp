// The browser game's files over real HTTP: types, codings, validators, Range, paths that leave the root, slow readers.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "server_process.h"

namespace {

using namespace tollix_test;
namespace fs = std::filesystem;

struct Answer {
  int status = -1;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string header(const std::string& name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? "" : it->second;
  }
};

// One request on a connection of its own, read by hand: a library client would
// normalise the target or undo the coding, and both are under test here.
Answer get(int port, const std::string& target, const std::string& extra = "", const std::string& method = "GET") {
  Answer a;
  const int fd = connect_raw(port);
  if (fd < 0) return a;
  const std::string request = method + " " + target + " HTTP/1.1\r\nHost: t\r\n" + extra + "Connection: close\r\n\r\n";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string got;
  char buf[65536];
  for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) got.append(buf, static_cast<size_t>(n));
  ::close(fd);
  const size_t end = got.find("\r\n\r\n");
  if (got.compare(0, 9, "HTTP/1.1 ") != 0 || end == std::string::npos) return a;
  a.status = std::stoi(got.substr(9, 3));
  size_t at = got.find("\r\n") + 2;
  while (at < end) {
    const size_t eol = got.find("\r\n", at);
    const std::string line = got.substr(at, eol - at);
    const size_t colon = line.find(':');
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    a.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
    at = eol + 2;
  }
  a.body = got.substr(end + 4);
  return a;
}

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
  return s;
}

// Larger than the kernel's buffers take at once (4 MB for a send buffer on
// loopback), so the service itself must wait for the reader.
const size_t kBig = 8u << 20;

// A small site: the page with build-time codings, content-named files, one big
// file, a hidden one, and links in and out of the root.
class WebFilesHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    site_ = fs::path(dir_.path()) / "site";
    write(site_ / "index.html", "<!doctype html><title>t</title>");
    write(site_ / "index.html.gz", "GZ-PAGE");
    write(site_ / "index.html.br", "BR-PAGE");
    write(site_ / "tollix.0123456789abcdef.wasm", std::string("\0asm\1\0\0\0", 8));
    write(site_ / "tollix.0123456789abcdef.wasm.br", "BR-WASM");
    write(site_ / "page.00112233aabbccdd.js", "void 0;");
    write(site_ / "manifest.webmanifest", "{}");
    write(site_ / "sw.js", "// worker");
    write(site_ / "icon.0011223344556677.png", "PNG");
    write(site_ / "sub" / "deep.txt", "deep");
    write(site_ / ".secret", "hidden");
    write(site_ / "big.fedcba9876543210.data", pattern(kBig));
    write(fs::path(dir_.path()) / "outside.txt", "outside");
    fs::create_symlink("../outside.txt", site_ / "out-link.txt");
    fs::create_symlink("/etc/hostname", site_ / "abs-link.txt");
    fs::create_symlink("sub/deep.txt", site_ / "in-link.txt");
    server_ = std::make_unique<ServerProcess>(
        std::vector<std::string>{"--web-root", site_.string(), "--request-timeout", "1"});
    ASSERT_TRUE(server_->start());
    port_ = server_->port();
  }

  TempDir dir_;
  fs::path site_;
  std::unique_ptr<ServerProcess> server_;
  int port_ = 0;
};

const char* const kImmutable = "public, max-age=31536000, immutable";

TEST_F(WebFilesHttp, TypesAndCachingFollowTheName) {
  struct Case {
    const char* target;
    const char* type;
    const char* cache;
  };
  const Case cases[] = {
      {"/tollix/play/", "text/html; charset=utf-8", "no-cache"},
      {"/tollix/play/index.html?x=1", "text/html; charset=utf-8", "no-cache"},
      {"/tollix/play/tollix.0123456789abcdef.wasm", "application/wasm", kImmutable},
      {"/tollix/play/page.00112233aabbccdd.js", "text/javascript; charset=utf-8", kImmutable},
      {"/tollix/play/manifest.webmanifest", "application/manifest+json", "no-cache"},
      {"/tollix/play/sw.js", "text/javascript; charset=utf-8", "no-cache"},
      {"/tollix/play/icon.0011223344556677.png", "image/png", kImmutable},
      {"/tollix/play/sub/deep.txt", "text/plain; charset=utf-8", "no-cache"},
      {"/tollix/play/in-link.txt", "text/plain; charset=utf-8", "no-cache"},  // a link that stays inside
  };
  for (const Case& c : cases) {
    const Answer a = get(port_, c.target);
    EXPECT_EQ(a.status, 200) << c.target;
    EXPECT_EQ(a.header("content-type"), c.type) << c.target;
    EXPECT_EQ(a.header("cache-control"), c.cache) << c.target;
    EXPECT_EQ(a.header("x-content-type-options"), "nosniff") << c.target;
  }
  // Only where build-time copies exist, whichever the client takes.
  EXPECT_EQ(get(port_, "/tollix/play/").header("vary"), "Accept-Encoding");
  EXPECT_EQ(get(port_, "/tollix/play/tollix.0123456789abcdef.wasm").header("vary"), "Accept-Encoding");
  EXPECT_EQ(get(port_, "/tollix/play/sw.js", "Accept-Encoding: br\r\n").header("vary"), "");
  const Answer page = get(port_, "/tollix/play/");
  EXPECT_EQ(page.body, "<!doctype html><title>t</title>");
  const std::string csp = page.header("content-security-policy");
  for (const char* part : {"default-src 'none'", "script-src 'self' 'wasm-unsafe-eval';", "connect-src 'self';",
                           "frame-ancestors 'none'", "manifest-src 'self'", "worker-src 'self'"}) {
    EXPECT_NE(csp.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(csp.find("unsafe-inline"), std::string::npos);
  const Answer bare = get(port_, "/tollix/play");
  EXPECT_EQ(bare.status, 301);
  EXPECT_EQ(bare.header("location"), "/tollix/play/");
  EXPECT_EQ(get(port_, "/tollix/play/", "", "POST").status, 405);
  const Answer head = get(port_, "/tollix/play/tollix.0123456789abcdef.wasm", "", "HEAD");
  EXPECT_EQ(head.header("content-length"), "8");
  EXPECT_EQ(head.body, "");
}

TEST_F(WebFilesHttp, TheBuildTimeCopyFollowsAcceptEncoding) {
  struct Case {
    const char* accept;
    const char* body;
    const char* coding;
  };
  const Case cases[] = {
      {"", "<!doctype html><title>t</title>", ""},
      {"Accept-Encoding: gzip, deflate, br\r\n", "BR-PAGE", "br"},
      {"Accept-Encoding: gzip\r\n", "GZ-PAGE", "gzip"},
      {"Accept-Encoding: br;q=0, gzip;q=0.5\r\n", "GZ-PAGE", "gzip"},
      {"Accept-Encoding: gzip;q=0\r\n", "<!doctype html><title>t</title>", ""},
      {"Accept-Encoding: *\r\n", "BR-PAGE", "br"},
      {"Accept-Encoding: identity\r\n", "<!doctype html><title>t</title>", ""},
  };
  for (const Case& c : cases) {
    const Answer a = get(port_, "/tollix/play/", c.accept);
    EXPECT_EQ(a.body, c.body) << c.accept;
    EXPECT_EQ(a.header("content-encoding"), c.coding) << c.accept;
    EXPECT_EQ(a.header("content-type"), "text/html; charset=utf-8") << c.accept;
  }
  // Only a .br beside the wasm: a gzip client gets the file itself.
  EXPECT_EQ(get(port_, "/tollix/play/tollix.0123456789abcdef.wasm", "Accept-Encoding: gzip\r\n").body.size(), 8u);
}

TEST_F(WebFilesHttp, ETagsRevalidateEachCopy) {
  const Answer plain = get(port_, "/tollix/play/");
  const Answer packed = get(port_, "/tollix/play/", "Accept-Encoding: br\r\n");
  ASSERT_FALSE(plain.header("etag").empty());
  EXPECT_NE(plain.header("etag"), packed.header("etag"));
  const std::string tag = plain.header("etag");
  struct Case {
    std::string if_none_match;
    int status;
  };
  const Case cases[] = {{tag, 304}, {"W/" + tag, 304}, {"\"other\", " + tag, 304}, {"*", 304},
                        {"\"other\"", 200}, {packed.header("etag"), 200}};
  for (const Case& c : cases) {
    const Answer a = get(port_, "/tollix/play/", "If-None-Match: " + c.if_none_match + "\r\n");
    EXPECT_EQ(a.status, c.status) << c.if_none_match;
    if (c.status == 304) {
      EXPECT_EQ(a.body, "") << c.if_none_match;
      EXPECT_EQ(a.header("etag"), tag);
      EXPECT_EQ(a.header("cache-control"), "no-cache");
    }
  }
  // Counted as one route, whatever the file's name.
  const std::string metrics = get(port_, "/metrics").body;
  EXPECT_NE(metrics.find("tollix_http_requests_total{route=\"play\",status=\"304\"} 4"), std::string::npos);
  EXPECT_NE(metrics.find("tollix_http_requests_total{route=\"play\",status=\"200\"} 4"), std::string::npos);
  // A new build in place of the old: its tag changes, so the page is fetched again.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  write(site_ / "index.html", "<!doctype html><title>new</title>");
  EXPECT_EQ(get(port_, "/tollix/play/", "If-None-Match: " + tag + "\r\n").status, 200);
}

TEST_F(WebFilesHttp, RangeOfAFileByTheSameRuleAsEveryRoute) {
  const std::string big = pattern(kBig);
  const std::string target = "/tollix/play/big.fedcba9876543210.data";
  const std::string tag = get(port_, target, "Range: bytes=0-0\r\n").header("etag");
  const std::string n = std::to_string(kBig);
  struct Case {
    std::string headers;
    int status;
    std::string content_range;
    size_t first, length;
  };
  const Case cases[] = {
      {"Range: bytes=1000-1999\r\n", 206, "bytes 1000-1999/" + n, 1000, 1000},
      {"Range: bytes=-10\r\n", 206, "bytes " + std::to_string(kBig - 10) + "-" + std::to_string(kBig - 1) + "/" + n,
       kBig - 10, 10},
      {"Range: bytes=0-0,0-0,0-0\r\n", 200, "", 0, kBig},
      {"Range: bytes=" + n + "-\r\n", 416, "bytes */" + n, 0, 0},
      {"Range: bytes=5-9\r\nIf-Range: " + tag + "\r\n", 206, "bytes 5-9/" + n, 5, 5},
      {"Range: bytes=5-9\r\nIf-Range: \"older\"\r\n", 200, "", 0, kBig},
  };
  for (const Case& c : cases) {
    const Answer a = get(port_, target, c.headers);
    EXPECT_EQ(a.status, c.status) << c.headers;
    EXPECT_EQ(a.header("content-range"), c.content_range) << c.headers;
    EXPECT_EQ(a.body.size(), c.length) << c.headers;
    EXPECT_TRUE(a.body == big.substr(c.first, c.length)) << c.headers;
  }
  // A small file is copied into the answer rather than sent from the page cache: the same rule.
  const Answer part = get(port_, "/tollix/play/index.html", "Range: bytes=2-8\r\n");
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(part.body, "doctype");
}

TEST_F(WebFilesHttp, NothingOutsideTheRootNorHiddenIsServed) {
  const char* const targets[] = {
      "/tollix/play/../../etc/passwd", "/tollix/play/%2e%2e/%2e%2e/etc/passwd", "/tollix/play/%2E%2E%2Fscores.db",
      "/tollix/play/sub/..%2f..%2fouside.txt", "/tollix/play/.secret", "/tollix/play/sub/%2esecret",
      "/tollix/play/index.html%00.png", "/tollix/play/sub%5cdeep.txt", "/tollix/play//etc/passwd",
      "/tollix/play/%2fetc%2fpasswd", "/tollix/play/out-link.txt", "/tollix/play/abs-link.txt",
      "/tollix/play/sub", "/tollix/play/x%zz", "/tollix/play/%c0%ae%c0%ae/etc/passwd",
  };
  for (const char* t : targets) {
    const Answer a = get(port_, t);
    EXPECT_TRUE(a.status == 404 || a.status == 400) << t << " " << a.status;
    EXPECT_EQ(a.body.find("outside"), std::string::npos) << t;
    EXPECT_EQ(a.body.find("root:"), std::string::npos) << t;
  }
  EXPECT_NE(server_->log().find("reason=\"outside the web root\""), std::string::npos);
  // The tables are still there beside the game, and their page leads to it.
  EXPECT_EQ(get(port_, "/tollix/getscores.php?tb=0").status, 200);
  EXPECT_NE(get(port_, "/tollix/").body.find("<a href=\"play/\">"), std::string::npos);
}

// Reads `n` bytes of `fd` at about `per_second`, or stops at the end.
size_t read_slowly(int fd, size_t n, size_t per_second, std::string& into) {
  const size_t step = std::max<size_t>(1, per_second / 10);
  size_t got = 0;
  char buf[65536];
  while (got < n) {
    const ssize_t r = ::recv(fd, buf, std::min(step, n - got), 0);
    if (r <= 0) break;
    into.append(buf, static_cast<size_t>(r));
    got += static_cast<size_t>(r);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return got;
}

int big_request(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // A small receive buffer, set before connecting, as a phone's window over the
  // internet: loopback's 64 KB segments would otherwise let a slow reader's
  // window reopen only every few seconds, and nothing shows the service it reads.
  const int small = 4096;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  timeval tv{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  const std::string request = "GET /tollix/play/big.fedcba9876543210.data HTTP/1.1\r\nHost: t\r\n\r\n";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  return fd;
}

TEST_F(WebFilesHttp, ASlowReaderGetsTheWholeFileAndAStalledOneIsClosed) {
  // At 10 KB/s for three times the service's 1 s time-out, then at full speed:
  // the answer is whole as long as the reader keeps taking some of it.
  const int slow = big_request(port_);
  ASSERT_GE(slow, 0);
  std::string got;
  read_slowly(slow, 30 * 1024, 10 * 1024, got);
  const int wide = 1 << 20;
  setsockopt(slow, SOL_SOCKET, SO_RCVBUF, &wide, sizeof wide);
  char buf[65536];
  for (ssize_t r; got.size() < kBig + 4096 && (r = ::recv(slow, buf, sizeof buf, 0)) > 0;) {
    got.append(buf, static_cast<size_t>(r));
    const size_t head = got.find("\r\n\r\n");
    if (head != std::string::npos && got.size() - head - 4 >= kBig) break;
  }
  ::close(slow);
  const size_t head = got.find("\r\n\r\n");
  ASSERT_NE(head, std::string::npos);
  EXPECT_EQ(got.size() - head - 4, kBig);
  EXPECT_TRUE(got.substr(head + 4) == pattern(kBig));

  // One that reads nothing is closed after the time-out: what it finds later ends short.
  const int stalled = big_request(port_);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  size_t total = 0;
  for (ssize_t r; (r = ::recv(stalled, buf, sizeof buf, 0)) > 0;) total += static_cast<size_t>(r);
  ::close(stalled);
  EXPECT_LT(total, kBig);
}

TEST(WebFilesMissing, WithoutASiteTheGameIsNotFoundAndTheTablesStillWork) {
  TempDir dir;
  ServerProcess server({"--web-root", dir.file("no-such-folder")});
  ASSERT_TRUE(server.start());
  EXPECT_EQ(get(server.port(), "/tollix/play/").status, 404);
  EXPECT_EQ(get(server.port(), "/tollix/getscores.php?tb=0").status, 200);
  EXPECT_EQ(get(server.port(), "/tollix/").body.find("play/"), std::string::npos);
  EXPECT_NE(server.log().find("no browser game"), std::string::npos);
}

}  // namespace
