// Connection handling: idle and slow clients, the connection cap, time-outs, pipelining.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "server_process.h"
#include "store_lock.h"

namespace {

using namespace tollix_test;

const std::string kFetch = "GET /tollix/getscores.php?tb=0 HTTP/1.1\r\nHost: t\r\n\r\n";

bool send_all(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t w = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (w <= 0) return false;
    sent += static_cast<size_t>(w);
  }
  return true;
}

// Reads answers one at a time (headers and Content-Length body), keeping
// bytes of the next one; empty if the socket closed or stayed silent for the
// 10 s receive limit.
class AnswerReader {
 public:
  explicit AnswerReader(int fd) : fd_(fd) {}
  std::string next() {
    char buf[4096];
    for (;;) {
      const size_t end = in_.find("\r\n\r\n");
      if (end != std::string::npos) {
        const size_t at = in_.find("Content-Length: ");
        const size_t length = at < end ? std::stoul(in_.substr(at + 16)) : 0;
        if (in_.size() >= end + 4 + length) {
          std::string answer = in_.substr(0, end + 4 + length);
          in_.erase(0, answer.size());
          return answer;
        }
      }
      const ssize_t r = ::recv(fd_, buf, sizeof buf, 0);
      if (r <= 0) return {};
      in_.append(buf, static_cast<size_t>(r));
    }
  }

 private:
  int fd_;
  std::string in_;
};

std::string read_answer(int fd) { return AnswerReader(fd).next(); }

// What recv gives once the server is done with the socket: 0 when it closed,
// -1 when the 10 s receive limit ran out first.
ssize_t wait_for_close(int fd) {
  char buf[4096];
  ssize_t r;
  while ((r = ::recv(fd, buf, sizeof buf, 0)) > 0) {
  }
  return r;
}

struct Sockets {
  std::vector<int> fds;
  ~Sockets() {
    for (int fd : fds) ::close(fd);
  }
};

TEST(Connections, IdleAndSlowClientsDoNotHoldBackOthers) {
  // Two workers and a minute of patience: a thread per connection would keep
  // this fetch waiting behind the idle ones far past the client's limit.
  // All from one address, so its share is raised past them.
  ServerProcess server({"--workers", "2", "--idle-timeout", "60", "--request-timeout", "60",
                        "--connections-per-address", "1000"});
  ASSERT_TRUE(server.start());
  Sockets idle;
  Sockets slow;
  for (int i = 0; i < 300; ++i) {
    const int fd = connect_raw(server.port());
    ASSERT_GE(fd, 0);
    idle.fds.push_back(fd);
  }
  for (int i = 0; i < 50; ++i) {
    const int fd = connect_raw(server.port());
    ASSERT_GE(fd, 0);
    slow.fds.push_back(fd);
    ASSERT_TRUE(send_all(fd, kFetch.substr(0, 20)));
  }
  auto client = server.client();
  auto res = client->Get("/tollix/getscores.php?tb=0");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "|");
  res = client->Post("/tollix/savescores.php?", upload_body("quick", 5, 0, 0),
                     "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "0");
  // A slow client that finishes its request is answered too.
  ASSERT_TRUE(send_all(slow.fds[0], kFetch.substr(20)));
  EXPECT_NE(read_answer(slow.fds[0]).find("\r\n\r\n|quick|5|0"), std::string::npos);
}

TEST(Connections, TheCapRefusesTheExcessAtOnceAndFreesUp) {
  ServerProcess server({"--max-connections", "5", "--idle-timeout", "60"});
  ASSERT_TRUE(server.start());
  Sockets held;
  for (int i = 0; i < 5; ++i) {
    const int fd = connect_raw(server.port());
    ASSERT_GE(fd, 0);
    held.fds.push_back(fd);
    // An answer proves the service counts this connection.
    ASSERT_TRUE(send_all(fd, kFetch));
    ASSERT_NE(read_answer(fd).find("200 OK"), std::string::npos) << i;
  }
  const int extra = connect_raw(server.port());
  ASSERT_GE(extra, 0);
  const std::string refused = read_answer(extra);
  EXPECT_EQ(refused.rfind("HTTP/1.1 503", 0), 0u) << refused;
  EXPECT_EQ(wait_for_close(extra), 0);
  ::close(extra);

  for (int fd : held.fds) ::close(fd);
  held.fds.clear();
  bool served = false;
  for (int i = 0; i < 100 && !served; ++i) {
    auto res = server.client()->Get("/tollix/getscores.php?tb=0");
    served = res && res->status == 200;
    if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(served);
}

TEST(Connections, IdleAndUnfinishedConnectionsAreClosed) {
  ServerProcess server({"--idle-timeout", "1", "--request-timeout", "1"});
  ASSERT_TRUE(server.start());
  const int kept = connect_raw(server.port());
  ASSERT_GE(kept, 0);
  ASSERT_TRUE(send_all(kept, kFetch));
  EXPECT_NE(read_answer(kept).find("Keep-Alive"), std::string::npos);
  EXPECT_EQ(wait_for_close(kept), 0) << "an idle kept-alive connection is closed";
  ::close(kept);

  const int unfinished = connect_raw(server.port());
  ASSERT_GE(unfinished, 0);
  ASSERT_TRUE(send_all(unfinished, kFetch.substr(0, 25)));
  EXPECT_EQ(wait_for_close(unfinished), 0) << "a request that never completes is given up";
  ::close(unfinished);
  EXPECT_NE(server.log().find("closed: request incomplete"), std::string::npos);
}

TEST(Connections, PipelinedRequestsAreAnsweredInOrder) {
  ServerProcess server;
  ASSERT_TRUE(server.start());
  const int fd = connect_raw(server.port());
  ASSERT_GE(fd, 0);
  const std::string upload = upload_body("pipe", 42, 1, 0);
  ASSERT_TRUE(send_all(fd, "POST /tollix/savescores.php? HTTP/1.1\r\nHost: t\r\nContent-Type: "
                           "application/x-www-form-urlencoded\r\nContent-Length: " +
                               std::to_string(upload.size()) + "\r\n\r\n" + upload + kFetch +
                               "GET /vorn/ag.php HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n"));
  AnswerReader reader(fd);
  const auto body_of = [](const std::string& answer) {
    const size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? "<no answer>" : answer.substr(end + 4);
  };
  EXPECT_EQ(body_of(reader.next()), "0");
  EXPECT_EQ(body_of(reader.next()), "|pipe|42|1");
  const std::string third = reader.next();
  EXPECT_EQ(body_of(third), "5");
  EXPECT_NE(third.find("Connection: close"), std::string::npos);
  EXPECT_EQ(wait_for_close(fd), 0);
  ::close(fd);
}

// A request that arrives while the one before it waits on the store is read
// only once that one is answered, and the connection is set aside meanwhile
// rather than reported ready over and over (a loop spinning at full speed).
TEST(Connections, ARequestSentWhileAnUploadWaitsIsAnsweredAfterIt) {
  ServerProcess server;
  ASSERT_TRUE(server.start());
  struct rusage before {};
  getrusage(RUSAGE_CHILDREN, &before);
  const int fd = connect_raw(server.port());
  ASSERT_GE(fd, 0);
  AnswerReader reader(fd);
  {
    StoreLock lock(server.db());
    ASSERT_TRUE(lock.held());
    const std::string upload = upload_body("held", 43, 1, 0);
    ASSERT_TRUE(send_all(fd, "POST /tollix/savescores.php? HTTP/1.1\r\nHost: t\r\nContent-Type: "
                             "application/x-www-form-urlencoded\r\nContent-Length: " +
                                 std::to_string(upload.size()) + "\r\n\r\n" + upload));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(send_all(fd, kFetch));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  }
  const std::string first = reader.next(), second = reader.next();
  EXPECT_EQ(first.substr(first.find("\r\n\r\n") + 4), "0");
  EXPECT_NE(second.find("|held|43|1"), std::string::npos) << second;
  ::close(fd);
  server.stop();
  struct rusage after {};
  getrusage(RUSAGE_CHILDREN, &after);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  const double cpu = seconds(after.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_utime) - seconds(before.ru_stime);
  EXPECT_LT(cpu, 0.75) << "the service's CPU seconds over 1.8 s of waiting: a loop went round without rest";
}

// The outer request's body is a whole upload; had the framing taken
// "Content-Length : N" as an unknown header, that body would run as a
// request of its own and store a result no check value was sent for.
TEST(Connections, ASmuggledRequestIsRefusedAndNeverRun) {
  ServerProcess server;
  ASSERT_TRUE(server.start());
  const std::string inner_body = upload_body("smuggled", 777, 0, 0);
  const std::string inner = "POST /tollix/savescores.php? HTTP/1.1\r\nHost: t\r\nContent-Length: " +
                            std::to_string(inner_body.size()) + "\r\n\r\n" + inner_body;
  const std::string length = std::to_string(inner.size());
  const std::string outer = "GET /tollix/getscores.php?tb=0 HTTP/1.1\r\nHost: t\r\n";
  const struct {
    const char* what;
    std::string header;
  } forms[] = {
      {"blank before the colon", "Content-Length : " + length + "\r\n"},
      {"length and encoding", "Content-Length: " + length + "\r\nTransfer-Encoding: chunked\r\n"},
      {"folded length", "X-A: b\r\n Content-Length: " + length + "\r\n"},
  };
  for (const auto& form : forms) {
    const int fd = connect_raw(server.port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(send_all(fd, outer + form.header + "\r\n" + inner));
    const std::string answer = read_answer(fd);
    EXPECT_EQ(answer.rfind("HTTP/1.1 400", 0), 0u) << form.what << ": " << answer;
    EXPECT_EQ(wait_for_close(fd), 0) << form.what;
    ::close(fd);
  }
  auto res = server.client()->Get("/tollix/getscores.php?tb=0");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "|") << "a smuggled upload was stored";
}

// One address holding idle connections up to its share cannot take the
// rest of the cap from other players: its next connection is refused at
// once, another address is still served, and a freed slot is its own again.
TEST(Connections, OneAddressPastItsShareIsRefusedWhileOthersAreServed) {
  ServerProcess server({"--connections-per-address", "8", "--idle-timeout", "60"});
  ASSERT_TRUE(server.start());
  Sockets flood;
  for (int i = 0; i < 8; ++i) {
    const int fd = connect_raw(server.port(), "127.0.0.1");
    ASSERT_GE(fd, 0);
    flood.fds.push_back(fd);
  }
  // The accepting loop counts them in order; an answer on the last shows all are in.
  ASSERT_TRUE(send_all(flood.fds.back(), kFetch));
  ASSERT_NE(read_answer(flood.fds.back()).find("200 OK"), std::string::npos);

  const int over = connect_raw(server.port(), "127.0.0.1");
  ASSERT_GE(over, 0);
  const std::string refused = read_answer(over);
  EXPECT_EQ(refused.rfind("HTTP/1.1 503", 0), 0u) << refused;
  ::close(over);

  for (const char* other : {"127.0.0.2", "127.0.0.3"}) {
    const int fd = connect_raw(server.port(), other);
    ASSERT_GE(fd, 0) << other;
    ASSERT_TRUE(send_all(fd, kFetch));
    EXPECT_NE(read_answer(fd).find("200 OK"), std::string::npos) << other;
    ::close(fd);
  }

  ::close(flood.fds.front());
  flood.fds.erase(flood.fds.begin());
  bool served = false;
  for (int i = 0; i < 100 && !served; ++i) {
    const int fd = connect_raw(server.port(), "127.0.0.1");
    ASSERT_GE(fd, 0);
    served = send_all(fd, kFetch) && read_answer(fd).find("200 OK") != std::string::npos;
    ::close(fd);
    if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(served) << "a closed connection gives its address its slot back";
  // Refusals are logged in a line at most once a second.
  bool logged = false;
  for (int i = 0; i < 100 && !logged; ++i) {
    logged = server.log().find("share of 8 connections per address reached") != std::string::npos;
    if (!logged) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(logged);
}

}  // namespace
