// The game's leaderboard client over real HTTP on loopback: the real service, a scripted stub, no service at all.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/service_options.h"
#include "engine/core/log.h"
#include "kit/transitions.h"
#include "scores/end_page.h"
#include "scores/hiscores.h"
#include "scores/leaderboard.h"
#include "scores/scorelist.h"
#include "base/settings_store.h"
#include "support/game_harness.h"
#include "support/service_process.h"
#include "screens/menu.h"

// Drives the game's leaderboard client frame by frame and checks the outcome from both ends. A
// test builds options holding a service URL, starts a harness, runs frames until the tables have
// arrived, then writes a result into the game's state and calls the upload entry point. What
// follows is read from the game's log, its tables in memory and the pending table in its settings,
// and from the requests the stub recorded. The stub answers on its own thread and shares its
// request list with the test under a mutex. Delays are mostly counted in frames, sixty to the
// second, so the retry checks depend on how many frames a test runs.
extern char** environ;

namespace {

using tx_test::GameHarness;
using Clock = std::chrono::steady_clock;

// A small HTTP server in a thread: one request per connection, each answered by the handler.
class StubServer {
 public:
  // The defaults give an immediate 200 with an empty body. The delay falls between recording the
  // request and sending the answer.
  struct Reply {
    int status = 200;
    std::string body;
    int delay_ms = 0;
  };
  // The target is the path with its query, as it stood in the request line; the body is cut to the
  // announced Content-Length.
  struct Request {
    std::string method, target, body;
  };
  using Handler = std::function<Reply(const Request&)>;

  // Port 0 in the zeroed address lets the kernel pick a free port, and getsockname then reads back
  // which one. The socket is already listening when the constructor returns, so a client may
  // connect at once.
  explicit StubServer(Handler h) : handler_(std::move(h)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The first call that fails ends the setup with port_ still 0 and no thread started, which is
    // why the destructor asks joinable().
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    // Started in the body, when all members are initialised: serve() uses mu_ and seen_, which are
    // declared after thread_.
    thread_ = std::thread([this] { serve(); });
  }
  // The order matters: the thread still polls fd_ until it sees the flag, so the socket may be
  // closed only after the join.
  ~StubServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }
  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Returns copies made under the lock, so the caller can go through them while the server thread
  // keeps adding. They stay in order of arrival, which the tests rely on when they look at
  // posts[0] or posts[1].
  std::vector<Request> requests(const std::string& target_prefix) const {
    std::lock_guard<std::mutex> l(mu_);
    std::vector<Request> out;
    for (const Request& r : seen_)
      if (r.target.rfind(target_prefix, 0) == 0) out.push_back(r);
    return out;
  }
  int count(const std::string& target_prefix) const { return int(requests(target_prefix).size()); }

 private:
  // Connections are handled one after another, so a delayed reply also holds up those queued
  // behind it.
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The 20 ms limit makes an idle server look at stop_ regularly; a blocking accept would keep
      // the destructor waiting in join.
      if (::poll(&p, 1, 20) <= 0) continue;
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      // A client that connects and then goes silent makes recv fail after two seconds instead of
      // blocking the loop for good.
      timeval tv{2, 0};
      ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      Request req;
      if (read_request(c, req)) {
        {
          // Recorded before the handler and the delay, so a request counts even when the client
          // gives up before the answer. The lock is released first, so a slow reply does not block
          // requests().
          std::lock_guard<std::mutex> l(mu_);
          seen_.push_back(req);
        }
        const Reply r = handler_(req);
        // Sleeps in slices of 10 ms so that a long delay ends soon after the destructor sets
        // stop_.
        for (int waited = 0; waited < r.delay_ms && !stop_; waited += 10)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::string head = "HTTP/1.1 " + std::to_string(r.status) + " Stub\r\nContent-Type: text/plain\r\n" +
                                 "Content-Length: " + std::to_string(r.body.size()) + "\r\nConnection: close\r\n\r\n";
        // A client that timed out may have closed its end already; MSG_NOSIGNAL turns that into a
        // failed send instead of a SIGPIPE that would end the test process.
        const std::string all = head + r.body;
        ::send(c, all.data(), all.size(), MSG_NOSIGNAL);
      }
      ::close(c);
    }
  }
  // Reads until the blank line that ends the head, then as much more body as Content-Length asks
  // for. Returns false, and the connection is closed unanswered, when the peer closes early, recv
  // times out, the request line lacks its two spaces or too much arrives before the head is
  // complete.
  static bool read_request(int c, Request& req) {
    std::string data;
    char buf[4096];
    size_t head_end = std::string::npos;
    while (head_end == std::string::npos) {
      const ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) return false;
      data.append(buf, size_t(n));
      head_end = data.find("\r\n\r\n");
      if (data.size() > 65536) return false;
    }
    // For "POST /tollix/savescores.php? HTTP/1.1" the spaces are at 4 and 28, so the target is the
    // 23 characters from 5 on. With no space at all sp1 + 1 wraps to 0, which is harmless because
    // the next line rejects the request.
    const size_t sp1 = data.find(' '), sp2 = data.find(' ', sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos) return false;
    req.method = data.substr(0, sp1);
    req.target = data.substr(sp1 + 1, sp2 - sp1 - 1);
    size_t length = 0;
    // Header names are case-insensitive, so the search runs on a lowered copy; the target and body
    // keep their case.
    std::string lower = data.substr(0, head_end);
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    const size_t cl = lower.find("\r\ncontent-length:");
    // 17 is the length of "\r\ncontent-length:", and strtoul skips the blank after the colon.
    // Without the header the length stays 0 and the body comes out empty.
    if (cl != std::string::npos) length = size_t(std::strtoul(lower.c_str() + cl + 17, nullptr, 10));
    // The last recv may have brought part of the body along with the head; the 4 skips the blank
    // line's "\r\n\r\n".
    std::string body = data.substr(head_end + 4);
    while (body.size() < length) {
      const ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) return false;
      body.append(buf, size_t(n));
    }
    req.body = body.substr(0, length);
    return true;
  }

  // Runs on the server thread, so whatever it captures by reference must outlive the server.
  Handler handler_;
  int fd_ = -1;
  int port_ = 0;
  // Atomic because the destructor sets it on the test's thread while serve() reads it on its own.
  std::atomic<bool> stop_{false};
  std::thread thread_;
  // Guards seen_; mutable because requests() is const and still has to lock.
  mutable std::mutex mu_;
  std::vector<Request> seen_;
};

#ifdef TOLLIX_SERVER_BIN
// The real leaderboard service on a free loopback port with a fresh database; stopped with the object.
class RealService : public tx_test::ServiceProcess {
 public:
  RealService() : tx_test::ServiceProcess("lbsrv") {}
};
#endif

// A loopback port with nothing listening: connections are refused at once.
int closed_port() {
  // Binding to port 0 finds a free port, and closing the socket without ever listening leaves it
  // closed. The number is read from the address, which outlives the descriptor.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

eng::Options game_options(const std::string& url, double timeout = 2) {
  eng::Options o;
  o.extra[tx::kLeaderboardUrlOption] = url;
  o.http_wait = true;  // each frame waits for its answers: runs repeat exactly
  o.http_timeout = timeout;
  o.scene = "rm_menu";
  return o;
}

// The condition is tested before each frame, so one that already holds costs no frames, and once
// more after the last frame, so a change made by that frame still counts.
template <class F>
bool run_until(GameHarness& h, F done, int limit) {
  for (int i = 0; i < limit; ++i) {
    if (done()) return true;
    h.run(1);
  }
  return done();
}

// No worker left and the tables fetched.
bool settled(GameHarness& h) {
  // A game that has not begun to fetch has no workers either, so their absence alone would not
  // prove that the tables arrived.
  return h.scores().connected == 1 && h.w().count<tx::online_hs>() == 0 && h.w().count<tx::online_hs_retr>() == 0;
}

// Counts log lines that contain the text, not occurrences, so a shortened message matches every
// longer line built on it.
int log_count(GameHarness& h, const std::string& needle) {
  int n = 0;
  for (const auto& l : h.w().log().recent()) n += l.find(needle) != std::string::npos;
  return n;
}

// Reads the table back from the settings rather than from scores().puhs, so it shows what a
// restart would find.
eng::Grid stored_pending(GameHarness& h) {
  eng::Grid g;
  tx::read_table(tx::load_setting(h.w(), "HISCORES", "pending_data", ""), 4, 10, g);
  return g;
}

// The row of a table holding the name and score, or -1.
int row_of(const eng::Grid& t, const std::string& name, double score) {
  // Columns come first in the grid calls: column 0 is the name, column 1 the score. The first
  // match wins.
  for (int r = 0; r < t.height(); ++r)
    if (t.text(0, r) == name && t.real(1, r) == score) return r;
  return -1;
}

// Leaves the state as a finished game would and hands it to the uploader. The mode decides the
// table: in these tests mode 3 goes to table 0, mode 0 to table 1 and mode 1 to table 2.
void queue(GameHarness& h, const std::string& name, double score, double mode, double extra = 3) {
  h.scores().name = name;
  h.puzzle().score = score;
  h.puzzle().game_mode = mode;
  h.puzzle().extra_data = extra;
  tx::upload_highscore(h.w());
}

// Scores fall by one per row: table_body(2, 50) gives "|p0|50|1|p1|49|1". With no rows it gives
// the lone "|" that the stubs use for an empty table.
std::string table_body(int rows, int top) {
  std::string b;
  for (int i = 0; i < rows; ++i) b += "|p" + std::to_string(i) + "|" + std::to_string(top - i) + "|1";
  return b.empty() ? "|" : b;
}

#ifdef TOLLIX_SERVER_BIN

TEST(LeaderboardReal, ThreeFetchesMakeItAvailableAndExtraRetrieversDoNotLinger) {
  RealService s;
  ASSERT_TRUE(s.ok());
  GameHarness h(game_options(s.url()));
  h.start();
  ASSERT_TRUE(run_until(h, [&] { return h.scores().connected == 1; }, 200));
  // One line for each of the three tables, with no fetch repeated.
  EXPECT_EQ(log_count(h, "Leaderboards data received!"), 3);
  EXPECT_EQ(log_count(h, "Error retrieving"), 0);
  tx::get_global_hs(h.w());
  h.run(2);
  tx::get_global_hs(h.w());  // a refresh while one is running
  ASSERT_TRUE(run_until(h, [&] { return settled(h); }, 600));
  // Two more seconds, to show that the settled state lasts and was not a gap between two workers.
  h.run(120);
  EXPECT_TRUE(settled(h)) << "every retriever removed itself";
}

TEST(LeaderboardReal, QualifyingResultIsUploadedAndAppearsAfterTheRefetch) {
  RealService s;
  ASSERT_TRUE(s.ok());
  GameHarness h(game_options(s.url()));
  h.start();
  ASSERT_TRUE(run_until(h, [&] { return settled(h); }, 600));
  // The spaces, the ampersand and the two-byte UTF-8 letter must all survive the trip to the
  // service and back. The extra value 7.6 is cut to 7, not rounded to 8.
  queue(h, "E2E Zo\xC3\xAB & co", 4321, 0, 7.6);
  ASSERT_TRUE(run_until(h, [&] { return h.w().count<tx::online_hs>() == 0; }, 600));
  // The upload is over by now; this wait covers the refetch that brings the new row into ghs.
  ASSERT_TRUE(run_until(h, [&] { return settled(h); }, 600));
  EXPECT_EQ(log_count(h, "Score succesfully uploaded"), 1);
  const eng::Grid& t = h.scores().ghs[1];
  EXPECT_EQ(t.text(0, 0), "E2E Zo\xC3\xAB & co");
  EXPECT_EQ(t.real(1, 0), 4321);
  EXPECT_EQ(t.real(2, 0), 7);
  EXPECT_EQ(h.scores().ghs[0].real(1, 0), 0) << "other tables untouched";
  const eng::Grid p = stored_pending(h);
  for (int r = 0; r < 10; ++r) EXPECT_LE(p.real(1, r), 0) << "row " << r;
}

TEST(LeaderboardReal, ResultQueuedOfflineIsUploadedAtALaterStart) {
  const std::string dir = tx_test::make_temp_dir("lboff");
  {
    // The first game ends with this block, before any service exists, so the second can learn of
    // the result only from the directory they share.
    eng::Options o = game_options("");
    o.offline = true;
    GameHarness h(o, dir);
    h.keep = true;
    h.start();
    ASSERT_TRUE(h.run_until_scene("rm_menu"));
    h.run(120, true);
    // The end of a game, as the player meets it: page 5 and the next button.
    h.puzzle().score = 2500;
    h.puzzle().game_mode = 1;
    h.puzzle().extra_data = 95.5;
    h.g().current_menu = 5;
    tx::activate_menu(h.w(), 5);
    h.run(2, true);
    tx::mb_nexttomain* next = h.w().first<tx::mb_nexttomain>();
    ASSERT_NE(next, nullptr);
    h.rt->tap(next->x, next->y, true);
    h.run(30, true);
    EXPECT_EQ(h.scores().connected, -1);
    const eng::Grid p = stored_pending(h);
    // The test sets no name, so the row carries the one the game already had.
    ASSERT_GE(row_of(p, "VORN games", 2500), 0);
    EXPECT_EQ(p.real(2, row_of(p, "VORN games", 2500)), 95);
  }
  RealService s;
  ASSERT_TRUE(s.ok());
  GameHarness h(game_options(s.url()), dir);
  h.start();
  ASSERT_TRUE(run_until(h, [&] { return log_count(h, "Score succesfully uploaded") == 1; }, 600));
  ASSERT_TRUE(run_until(h, [&] { return settled(h); }, 600));
  EXPECT_EQ(h.scores().ghs[2].text(0, 0), "VORN games");
  EXPECT_EQ(h.scores().ghs[2].real(1, 0), 2500);
  EXPECT_EQ(h.scores().ghs[2].real(2, 0), 95);
  // The upload has also taken the row out of the stored table, so a later start would not send it
  // again.
  EXPECT_EQ(row_of(stored_pending(h), "VORN games", 2500), -1);
}

#endif  // TOLLIX_SERVER_BIN

TEST(LeaderboardStub, UploadAnswersOtherThanASingleZeroFailAndAreRetried) {
  // Success needs status 200 and exactly "0": "00" fails although it is zero as a number, and "0"
  // under a 500 fails as well.
  struct Case {
    int status;
    std::string body;
    std::string logged;
  } cases[] = {
      {200, "00", "Error uploading score: I've got 00"},
      {200, "1", "Error uploading score: I've got 1"},
      {200, "", "Error uploading score: I've got "},
      {200, "<html>oops</html>", "Error uploading score: I've got <html>oops</html>"},
      {500, "0", "Error uploading score: "},
      {200, "0", "Score succesfully uploaded"},
  };
  for (const Case& c : cases) {
    StubServer stub([&](const StubServer::Request& r) -> StubServer::Reply {
      if (r.method == "POST") return {c.status, c.body};
      return {200, "|"};
    });
    GameHarness h(game_options(stub.url()));
    h.start();
    ASSERT_TRUE(run_until(h, [&] { return settled(h); }, 600)) << c.body;
    // "|" separates the fields of a table, so the name is expected to travel as "Stub/Me"; the
    // extra value 4.9 goes out as 4.
    queue(h, "Stub|Me", 900, 3, 4.9);
    h.run(200);  // a little over three seconds
    const auto posts = stub.requests("/tollix/savescores.php");
    ASSERT_FALSE(posts.empty()) << c.body;
    EXPECT_EQ(posts[0].target, "/tollix/savescores.php?");
    EXPECT_EQ(posts[0].body, tx::upload_body(TOLLIX_CHECK_KEY, "Stub/Me", 900, 4, 0));
    // At least one rather than exactly one, because a failed upload logs its line again at each
    // retry.
    EXPECT_GE(log_count(h, c.logged), 1) << c.body;
    const bool ok = c.status == 200 && c.body == "0";
    if (ok) {
      EXPECT_EQ(posts.size(), 1u);
      EXPECT_EQ(row_of(h.scores().puhs, "Stub/Me", 900), -1);
    } else {
      EXPECT_GE(posts.size(), 3u) << "retried once a second: " << c.body;
      EXPECT_GE(row_of(h.scores().puhs, "Stub/Me", 900), 0) << c.body;
      EXPECT_GE(row_of(stored_pending(h), "Stub/Me", 900), 0) << c.body;
    }
  }
}

// A refusal will not change on retry, so the refused row goes and the rows behind it are sent; failures that can
// heal keep the row and hold the queue.
TEST(LeaderboardStub, ARefusedRowIsDroppedAndTheQueueGoesOn) {
  // 429, 408 and 503 describe a passing state (too many requests, a request time-out, service
  // unavailable), so the row is kept; 400, 403 and 413 reject the request itself.
  struct Case {
    int status;
    bool dropped;
  } cases[] = {{400, true}, {403, true}, {413, true}, {429, false}, {408, false}, {503, false}};
  for (const Case& c : cases) {
    StubServer stub([&](const StubServer::Request& r) -> StubServer::Reply {
      if (r.method != "POST") return {200, "|"};
      // Only this name is refused. Any other row would get "0", so a row still stored behind it
      // was held back by the queue and not by its own answer.
      if (r.body.find("name=Cheat&") != std::string::npos) return {c.status, "refused"};
      return {200, "0"};
    });
    GameHarness h(game_options(stub.url()));
    h.start();
    ASSERT_TRUE(run_until(h, [&] { return settled(h); }, 600)) << c.status;
    // The higher score is sent first, so the refused row stands at the head of the queue.
    queue(h, "Cheat", 990, 3);
    queue(h, "Honest", 300, 3);
    h.run(300);  // five seconds
    const auto posts = stub.requests("/tollix/savescores.php");
    int cheat_posts = 0;
    for (const auto& p : posts) cheat_posts += p.body.find("name=Cheat&") != std::string::npos;
    const eng::Grid stored = stored_pending(h);
    if (c.dropped) {
      EXPECT_EQ(cheat_posts, 1) << c.status;
      EXPECT_GE(log_count(h, "Score refused (HTTP " + std::to_string(c.status) +
                                 "); dropped from the queue: 990 (Cheat) Table: 0"),
                1);
      EXPECT_EQ(row_of(h.scores().puhs, "Cheat", 990), -1) << c.status;
      EXPECT_EQ(row_of(stored, "Cheat", 990), -1) << c.status;
      EXPECT_EQ(log_count(h, "Score succesfully uploaded"), 1) << c.status;
      EXPECT_EQ(row_of(stored, "Honest", 300), -1) << c.status;
    } else {
      EXPECT_GE(cheat_posts, 3) << "retried once a second: " << c.status;
      EXPECT_GE(row_of(stored, "Cheat", 990), 0) << c.status;
      // This row would have been accepted, but it must wait while the one before it is still being
      // retried.
      EXPECT_GE(row_of(stored, "Honest", 300), 0) << c.status;
    }
  }
}

TEST(LeaderboardStub, FailedFetchesLeaveItUnavailableAndAreRetriedEveryFiveSeconds) {
  // The 503 carries a well-formed row, so it fails on its status alone. In the last case tables 0
  // and 1 arrive intact, which shows that two good tables do not make the leaderboard available.
  struct Case {
    const char* what;
    std::function<StubServer::Reply(const std::string& target)> reply;
    const char* failing;  // the table fetch that keeps failing
  } cases[] = {
      {"garbage", [](const std::string&) { return StubServer::Reply{200, "nope"}; }, "tb=0"},
      {"empty body", [](const std::string&) { return StubServer::Reply{200, ""}; }, "tb=0"},
      {"HTTP error", [](const std::string&) { return StubServer::Reply{503, "|a|1|1"}; }, "tb=0"},
      {"third table only",
       [](const std::string& t) {
         return t.find("tb=2") != std::string::npos ? StubServer::Reply{200, "x"} : StubServer::Reply{200, "|a|5|1"};
       },
       "tb=2"},
  };
  for (const auto& c : cases) {
    StubServer stub([&](const StubServer::Request& r) { return c.reply(r.target); });
    GameHarness h(game_options(stub.url()));
    h.start();
    h.run(20);
    EXPECT_EQ(h.scores().connected, -1) << c.what;
    const int first = stub.count(std::string("/tollix/getscores.php?") + c.failing);
    EXPECT_EQ(first, 1) << c.what;
    // Five seconds and ten frames of margin: room for the second attempt, but far too short for a
    // third, so the count must be exactly 2.
    h.run(5 * 60 + 10);
    EXPECT_EQ(stub.count(std::string("/tollix/getscores.php?") + c.failing), 2) << c.what;
    EXPECT_EQ(h.scores().connected, -1) << c.what;
    EXPECT_EQ(stub.count("/tollix/savescores.php"), 0) << c.what;
  }
}

TEST(LeaderboardStub, NoServiceOrASlowOneLeavesTheGamePlayableAndTheResultPending) {
  // The answer takes 1500 ms against the 0.25 time-out used below, so it comes too late for the
  // client.
  StubServer slow([](const StubServer::Request&) { return StubServer::Reply{200, "|", 1500}; });
  struct Case {
    const char* what;
    std::string url;
    double timeout;
  } cases[] = {
      {"connection refused", "http://127.0.0.1:" + std::to_string(closed_port()), 2},
      {"answer after the time-out", slow.url(), 0.25},
  };
  for (const Case& c : cases) {
    GameHarness h(game_options(c.url, c.timeout));
    h.start();
    h.run(10);
    queue(h, "Patient", 777, 0, 2);
    // Real time and not frames, because with http_wait a frame blocks on its request; the bound
    // checks that 400 frames are not stalled for long by failing fetches.
    const auto t0 = Clock::now();
    h.run(400, false);
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(10)) << c.what;
    EXPECT_EQ(h.scores().connected, -1) << c.what;
    EXPECT_GE(log_count(h, "Error retrieving leaderboards data: NO DATA"), 2) << c.what;
    EXPECT_GE(row_of(stored_pending(h), "Patient", 777), 0) << c.what;
    // Still playable: the podium button leads to the score page, which shows the local table.
    tx::menu_fade(h.w(), 2);
    h.run(60, true);
    EXPECT_EQ(h.g().current_menu, 2) << c.what;
    EXPECT_EQ(h.w().count<tx::scorelist>(), 1) << c.what;
  }
}

TEST(LeaderboardStub, ARowThatDoesNotQualifyDoesNotHoldBackTheOthers) {
  StubServer stub([](const StubServer::Request& r) -> StubServer::Reply {
    if (r.method == "POST") return {200, "0"};
    // A hundred rows from 1100 down to 1001, so 500 finds no place in this table.
    if (r.target.find("tb=1") != std::string::npos) return {200, table_body(100, 1100)};  // lowest 1001
    return {200, "|"};
  });
  GameHarness h(game_options(stub.url()));
  h.start();
  ASSERT_TRUE(run_until(h, [&] { return settled(h); }, 600));
  queue(h, "Low", 500, 0);    // table 1: does not qualify
  queue(h, "Fine", 100, 3);   // table 0: qualifies
  ASSERT_TRUE(run_until(h, [&] { return settled(h); }, 900));
  const auto posts = stub.requests("/tollix/savescores.php");
  // Only the qualifying row was posted; the other was passed over without a request.
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_NE(posts[0].body.find("name=Fine&score=100&"), std::string::npos);
  EXPECT_GE(log_count(h, "Checking score to upload:500 (Low) Table: 1: -1"), 1);
  EXPECT_GE(log_count(h, "Upload finished!"), 1);
  const eng::Grid p = stored_pending(h);
  EXPECT_GE(row_of(p, "Low", 500), 0) << "kept for a later run";
  EXPECT_EQ(row_of(p, "Fine", 100), -1);
}

TEST(LeaderboardStub, AnswerMarksTheSentRecordAndEachSuccessIsSavedAtOnce) {
  StubServer stub([](const StubServer::Request& r) -> StubServer::Reply {
    if (r.method == "POST") return {200, "0"};
    return {200, "|"};
  });
  const std::string dir = tx_test::make_temp_dir("lbmark");
  {
    GameHarness h(game_options(stub.url()), dir);
    h.keep = true;
    h.start();
    ASSERT_TRUE(run_until(h, [&] { return settled(h); }, 600));
    queue(h, "First", 300, 3);
    queue(h, "Second", 200, 3);
    tx::online_hs* up = h.w().first<tx::online_hs>();
    ASSERT_NE(up, nullptr);
    // Stops at the moment when First has been sent but its answer has not been handled yet.
    ASSERT_TRUE(run_until(h, [&] { return up->waiting_for_reply == 1; }, 200));
    // A game ends while the answer is on its way: the table is re-sorted and changed under the uploader.
    queue(h, "Third", 400, 3);
    // This frame takes the answer. Third, with 400, now sorts above First, with 300, so an
    // uploader that remembered a row number instead of the record would clear the wrong row.
    h.run(1);
    EXPECT_EQ(log_count(h, "Score succesfully uploaded"), 1);
    EXPECT_EQ(row_of(h.scores().puhs, "First", 300), -1) << "the record that was sent";
    EXPECT_GE(row_of(h.scores().puhs, "Second", 200), 0);
    EXPECT_GE(row_of(h.scores().puhs, "Third", 400), 0);
    // Saved at once, not only when the run ends: the program stops here.
    const eng::Grid p = stored_pending(h);
    EXPECT_EQ(row_of(p, "First", 300), -1);
    EXPECT_GE(row_of(p, "Third", 400), 0);
  }
  GameHarness h(game_options(stub.url()), dir);
  h.start();
  ASSERT_TRUE(run_until(h, [&] { return settled(h); }, 900));
  const auto posts = stub.requests("/tollix/savescores.php");
  ASSERT_EQ(posts.size(), 3u) << "First once, then Third and Second after the restart";
  // Pending rows go out by score and not in the order they were queued: Third has 400, Second 200.
  EXPECT_NE(posts[1].body.find("name=Third&"), std::string::npos);
  EXPECT_NE(posts[2].body.find("name=Second&"), std::string::npos);
}

}  // namespace
