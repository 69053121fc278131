// HTTP client against a small loopback server that answers well, badly, slowly, too much or not at all.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "engine/net/http.h"

using eng::Http;
using eng::HttpAnswer;

namespace {

// One thread per connection; every wait is bounded, and stopping wakes the slow answers at once.
class LoopbackServer {
 public:
  // Filled by serve() from one connection. The content type keeps its case and loses only its
  // leading spaces, and the body is kept as it came, so tests can compare both exactly.
  struct Request {
    std::string method, path, content_type, body;
  };

  // Leaves sin_port at 0, so the kernel picks a free port, and getsockname() reads back which one.
  // If a step fails, port_ stays 0 and no thread starts, which the fixture's SetUp() turns into a
  // failed test. Listening starts before the thread does, so an early connection waits in the
  // backlog instead of being refused.
  LoopbackServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 32) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    accepter_ = std::thread([this] { accept_loop(); });
  }

  // The order matters: the flag is set under the mutex so that a /slow worker about to wait cannot
  // miss it. The accepter is joined before the workers because it alone adds to workers_, and the
  // listening socket is closed last, when nothing polls it any more.
  ~LoopbackServer() {
    {
      std::lock_guard<std::mutex> l(m_);
      stop_ = true;
    }
    cv_.notify_all();
    if (accepter_.joinable()) accepter_.join();
    for (auto& t : workers_) t.join();
    if (fd_ >= 0) ::close(fd_);
  }

  int port() const { return port_; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // Returns a copy taken under the lock, since a worker may append while the caller reads.
  std::vector<Request> requests() {
    std::lock_guard<std::mutex> l(m_);
    return requests_;
  }

 private:
  void accept_loop() {
    for (;;) {
      {
        std::lock_guard<std::mutex> l(m_);
        if (stop_) return;
      }
      // Waits at most 20 ms for a connection, so the loop gets back to its check of stop_ soon
      // even when no client comes.
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      // Two seconds without progress end a recv or send on this connection, so a silent client
      // cannot hold its worker, and with it the destructor's join, for good.
      timeval tv{2, 0};
      ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      ::setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
      // The lambda closes the socket itself, so each early return in serve() still ends the
      // connection, which an answer without a length needs to mark its end.
      workers_.emplace_back([this, c] {
        serve(c);
        ::close(c);
      });
    }
  }

  // One send() may take only part of a long body, hence the loop. MSG_NOSIGNAL makes a closed
  // connection an error return; without it, a client that hangs up on a body over its limit would
  // raise SIGPIPE and end the test program.
  static void send_all(int c, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
      ssize_t n = ::send(c, s.data() + done, s.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;  // the client gave up
      done += static_cast<size_t>(n);
    }
  }

  static std::string lower(std::string s) {
    // The cast to unsigned char is needed because tolower() is undefined for negative values,
    // which bytes above 0x7f are where char is signed.
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
  }

  // Reads the head up to its blank line, then as many body bytes as Content-Length promises, notes
  // the request and answers it. A client that stops sending early gets no answer and leaves no
  // entry in requests_.
  void serve(int c) {
    std::string in;
    char buf[4096];
    size_t head_end;
    // head_end is still npos after the loop only when 64 KiB have come without a blank line; such
    // a connection is dropped.
    while ((head_end = in.find("\r\n\r\n")) == std::string::npos && in.size() < 65536) {
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) return;
      in.append(buf, static_cast<size_t>(n));
    }
    if (head_end == std::string::npos) return;
    Request r;
    std::string head = in.substr(0, head_end);
    size_t sp1 = head.find(' '), sp2 = head.find(' ', sp1 + 1);
    r.method = head.substr(0, sp1);
    r.path = head.substr(sp1 + 1, sp2 - sp1 - 1);
    size_t length = 0;
    // pos stands on the line break before the header to be read, so the first round steps over the
    // request line. The last header has no break after it, because head was cut before the blank
    // line; next is then npos and the rest of the text is taken.
    for (size_t pos = head.find("\r\n"); pos != std::string::npos;) {
      size_t next = head.find("\r\n", pos + 2);
      std::string line = head.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
      size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = lower(line.substr(0, colon)), value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        if (name == "content-length") length = std::strtoul(value.c_str(), nullptr, 10);
        if (name == "content-type") r.content_type = value;
      }
      pos = next;
    }
    // A recv may have brought part or all of the body along with the head, so those bytes come
    // first and the loop fetches only what is missing.
    r.body = in.substr(head_end + 4);
    while (r.body.size() < length) {
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) return;
      r.body.append(buf, static_cast<size_t>(n));
    }
    {
      std::lock_guard<std::mutex> l(m_);
      // Noted before the answer goes out, so a test that has its answer is sure to find the
      // request here.
      requests_.push_back(r);
    }
    answer(c, r);
  }

  static std::string reply(int code, const std::string& body) {
    // Says that the connection closes because serve() handles one request per connection.
    return "HTTP/1.1 " + std::to_string(code) + " X\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
  }

  void answer(int c, const Request& r) {
    const std::string& p = r.path;
    if (p == "/ok") return send_all(c, reply(200, "hello tollix"));
    if (p == "/missing") return send_all(c, reply(404, "<html>not here</html>"));
    if (p == "/error") return send_all(c, reply(500, "0"));  // a body that would pass for data
    if (p == "/echo") return send_all(c, reply(200, r.body));
    // The 9 is the length of "/sized?n=", so "/sized?n=1001" answers with 1001 bytes.
    if (p.rfind("/sized?n=", 0) == 0) return send_all(c, reply(200, std::string(std::stoul(p.substr(9)), 'z')));
    if (p.rfind("/unsized?n=", 0) == 0)  // no length given: only counting the bytes as they come can stop it
      return send_all(c, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(std::stoul(p.substr(11)), 'u'));
    if (p == "/big") return send_all(c, reply(200, std::string(2u << 20, 'b')));
    if (p == "/big-unsized")
      return send_all(c, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(2u << 20, 'b'));
    // Promises 1000 bytes and sends 10 before the close, so the transfer ends short although its
    // status line said 200.
    if (p == "/cut")
      return send_all(c, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n0123456789");
    if (p == "/slow") {
      std::unique_lock<std::mutex> l(m_);
      // Waiting gives up m_, so other workers can still note their requests. The lock is let go
      // before the send too, because a send may block.
      cv_.wait_for(l, std::chrono::seconds(10), [this] { return stop_; });
      l.unlock();
      return send_all(c, reply(200, "late"));
    }
    send_all(c, reply(404, ""));
  }

  int fd_ = -1;
  int port_ = 0;
  std::thread accepter_;
  std::vector<std::thread> workers_;
  // Guards stop_ and requests_. workers_ needs no lock: the accepter alone touches it until it has
  // been joined.
  std::mutex m_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::vector<Request> requests_;
};

class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A proxy set in the environment could otherwise be handed the requests meant for the loopback
    // server.
    for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      ::unsetenv(v);
    ASSERT_GT(server_.port(), 0);
    http_.set_timeout(5);  // bounds every test; the answers here come at once
  }

  // Every answer of a full wait, by request id.
  std::map<int, HttpAnswer> wait_all() {
    std::vector<HttpAnswer> got;
    http_.poll(got, true);
    std::map<int, HttpAnswer> by_id;
    for (auto& a : got) EXPECT_TRUE(by_id.emplace(a.id, a).second) << "two answers for request " << a.id;
    EXPECT_EQ(http_.outstanding(), 0u);
    return by_id;
  }

  // Declared before http_, so it is destroyed after it: the client is gone by the time the server
  // joins its workers.
  LoopbackServer server_;
  Http http_;
};

// The limit is tried on both sides, 1000 bytes passing and 1001 failing, with and without a
// Content-Length. An HTTP error must put its code in the result in place of the server's body, and
// /cut shows that a 200 alone is not success.
TEST_F(HttpTest, OnlyA2xxAnswerWithinTheLimitsCountsAsData) {
  http_.set_max_body(1000);
  struct Case {
    const char* path;
    int status;
    int http_code;
    std::string result;  // empty: only the status is checked
  } cases[] = {
      {"/ok", 0, 200, "hello tollix"},
      {"/missing", HttpAnswer::kHttpError, 404, "HTTP 404"},
      {"/error", HttpAnswer::kHttpError, 500, "HTTP 500"},
      {"/sized?n=1000", 0, 200, std::string(1000, 'z')},
      {"/sized?n=1001", HttpAnswer::kTooLarge, 200, ""},
      {"/unsized?n=1000", 0, 200, std::string(1000, 'u')},
      {"/unsized?n=1001", HttpAnswer::kTooLarge, 200, ""},
      {"/big", HttpAnswer::kTooLarge, 200, ""},
      {"/big-unsized", HttpAnswer::kTooLarge, 200, ""},
      {"/cut", HttpAnswer::kFailed, 200, ""},
  };
  std::map<int, const Case*> asked;
  // Answers may come in any order, so each case is found again by the id its request got.
  for (const auto& c : cases) asked[http_.get(server_.url(c.path))] = &c;  // all in flight at once
  auto answers = wait_all();
  ASSERT_EQ(answers.size(), asked.size());
  for (const auto& [id, c] : asked) {
    const HttpAnswer& a = answers[id];
    EXPECT_EQ(a.status, c->status) << c->path << ": " << a.result;
    EXPECT_EQ(a.http_code, c->http_code) << c->path;
    if (!c->result.empty()) {
      EXPECT_EQ(a.result, c->result) << c->path;
    }
    if (a.status != 0) {
      EXPECT_FALSE(a.result.empty()) << c->path << " failed without saying why";
    }
  }
}

// The server holds /slow for up to 10 seconds against a limit of 0.2, so the timeout has to come
// first. The second request gets its own worker and does not wait for the first.
TEST_F(HttpTest, ASlowAnswerTimesOutAndTheClientKeepsWorking) {
  http_.set_timeout(0.2);
  int slow = http_.get(server_.url("/slow"));
  auto answers = wait_all();
  ASSERT_EQ(answers.count(slow), 1u);
  EXPECT_EQ(answers[slow].status, HttpAnswer::kTimedOut) << answers[slow].result;

  http_.set_timeout(5);
  int ok = http_.get(server_.url("/ok"));
  answers = wait_all();
  EXPECT_EQ(answers[ok].status, 0) << answers[ok].result;
}

// The server is still holding its answer during both polls, so an empty result does not hang on
// timing. After the cancel, a waiting poll must return with nothing instead of blocking.
TEST_F(HttpTest, PollWithoutWaitingReturnsBeforeTheAnswer) {
  int slow = http_.get(server_.url("/slow"));
  std::vector<HttpAnswer> got;
  http_.poll(got);
  http_.poll(got);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(http_.outstanding(), 1u);
  http_.cancel_all();
  EXPECT_EQ(http_.outstanding(), 0u);
  http_.poll(got, true);
  EXPECT_TRUE(got.empty()) << "a cancelled request " << slow << " still answered";
}

TEST_F(HttpTest, RefusedConnectionFails) {
  // A socket bound but not listening: the port is ours, and every connection to it is refused.
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len), 0);
  std::string base = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port));
  int get = http_.get(base + "/x");
  int post = http_.post_form(base + "/x", "a=1");
  // The socket stays open until both answers are in, so no other program can take the port and
  // accept.
  auto answers = wait_all();
  ::close(s);
  for (int id : {get, post}) {
    EXPECT_EQ(answers[id].status, HttpAnswer::kFailed) << answers[id].result;
    EXPECT_FALSE(answers[id].result.empty());
  }
}

TEST_F(HttpTest, RequestsThatCannotGoOutFailOnTheNextPoll) {
  struct Case {
    const char* name;
    bool offline;
    std::string url;
    int status;
  } cases[] = {
      {"offline", true, server_.url("/ok"), HttpAnswer::kNotSent},
      {"no address", false, "", HttpAnswer::kNotSent},
      {"file scheme", false, "file:///etc/passwd", HttpAnswer::kFailed},
      {"other scheme", false, "ftp://127.0.0.1:" + std::to_string(server_.port()) + "/", HttpAnswer::kFailed},
  };
  for (const auto& c : cases) {
    http_.set_offline(c.offline);
    // The offline and empty-address cases go through post_form() and the two schemes through
    // get(), so both ways in are seen to leave their failure for a poll.
    int id = c.url.empty() || c.offline ? http_.post_form(c.url, "a=1") : http_.get(c.url);
    EXPECT_EQ(http_.outstanding(), 1u) << c.name << ": the answer must wait for a poll";
    auto answers = wait_all();
    ASSERT_EQ(answers.size(), 1u) << c.name;
    EXPECT_EQ(answers[id].status, c.status) << c.name << ": " << answers[id].result;
    // A password file holds "root:", so this shows that the file scheme handed over no content of
    // a local file.
    EXPECT_EQ(answers[id].result.find("root:"), std::string::npos) << c.name;
  }
  EXPECT_TRUE(server_.requests().empty());
}

// A request with an empty address uses up id 3 all the same, and cancelling drops requests 1 to 3
// without setting the count back. Request 4 went out before the client was set offline and still
// succeeds; only 5 is not sent.
TEST_F(HttpTest, IdsRiseAndAreNeverReusedAcrossCancel) {
  std::vector<int> ids;
  ids.push_back(http_.get(server_.url("/ok")));
  ids.push_back(http_.post_form(server_.url("/echo"), "x=1"));
  ids.push_back(http_.get(""));
  http_.cancel_all();
  ids.push_back(http_.get(server_.url("/ok")));
  http_.set_offline(true);
  ids.push_back(http_.get(server_.url("/ok")));
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5}));
  auto answers = wait_all();
  EXPECT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[4].status, 0);
  EXPECT_EQ(answers[5].status, HttpAnswer::kNotSent);
}

TEST_F(HttpTest, PostSendsTheFormBodyAsFormData) {
  // Only the value is encoded. The & and = that separate the fields must stay bare, while those
  // inside the name become %26 and %3D.
  std::string body = "name=" + Http::url_encode("Ann & Bob = 100%") + "&score=120";
  int id = http_.post_form(server_.url("/echo"), body);
  auto answers = wait_all();
  EXPECT_EQ(answers[id].status, 0) << answers[id].result;
  EXPECT_EQ(answers[id].result, body);
  auto reqs = server_.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].content_type, "application/x-www-form-urlencoded");
  EXPECT_EQ(reqs[0].body, "name=Ann%20%26%20Bob%20%3D%20100%25&score=120");
}

// Encoding goes byte by byte with capital hex digits, so a two-byte UTF-8 letter gives two
// escapes, and a NUL is encoded like other bytes instead of ending the text.
TEST(HttpEncode, KeepsOnlyUnreservedCharacters) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"AZaz09-_.~", "AZaz09-_.~"},
      {"a b", "a%20b"},
      {"&=+/?%#", "%26%3D%2B%2F%3F%25%23"},
      {"Jos\xc3\xa9", "Jos%C3%A9"},
      {std::string("\n\0\xff", 3), "%0A%00%FF"},
  };
  for (const auto& c : cases) EXPECT_EQ(Http::url_encode(c.in), c.out) << c.in;
}

}  // namespace
