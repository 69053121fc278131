// SIGTERM drains: requests already received are answered, each "0" only after its commit, then exit 0.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "server_process.h"
#include "store_lock.h"

namespace {

using namespace tollix_test;

// Walks through one drain in order: hold the store, send the uploads, signal, look at the sockets,
// release the store, then count answers, log lines and stored rows, which must each come to 12.
TEST(Drain, UploadsInFlightAtSigtermAreAnsweredAndStored) {
  ServerProcess server({"--rate-limit", "0"});
  ASSERT_TRUE(server.start());
  // An idle kept-alive client, which the drain must not wait for.
  const int idle = connect_raw(server.port());
  ASSERT_GE(idle, 0);
  const std::string fetch = "GET /tollix/getscores.php?tb=0 HTTP/1.1\r\nHost: t\r\n\r\n";
  ASSERT_EQ(::send(idle, fetch.data(), fetch.size(), MSG_NOSIGNAL), static_cast<ssize_t>(fetch.size()));
  char buf[4096];
  // Bytes left on the socket would be returned by the later recv, which has to give 0 for a close.
  ASSERT_GT(::recv(idle, buf, sizeof buf, 0), 0);

  // The lock keeps the uploads waiting on their commit while SIGTERM comes.
  StoreLock lock(server.db());
  ASSERT_TRUE(lock.held());
  constexpr int kUploads = 12;
  std::atomic<int> answered{0};
  // Sized before the threads start, and each thread writes only its own element, so no mutex is
  // needed; the elements are read after the joins.
  std::vector<std::string> bodies(kUploads);
  std::vector<std::thread> clients;
  for (int i = 0; i < kUploads; ++i) {
    clients.emplace_back([&, i] {
      auto res = server.client()->Post("/tollix/savescores.php?", upload_body("d" + std::to_string(i), 100 + i, 0, i % 3),
                                        "application/x-www-form-urlencoded");
      bodies[static_cast<size_t>(i)] = res ? res->body : "<no answer>";
      ++answered;
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // every upload sent and waiting
  EXPECT_EQ(answered.load(), 0);

  // The exit status exists only once the process has ended, and that waits for uploads which wait
  // for the lock held here. Called on this thread, stop() would block before lock.release() is
  // reached.
  std::thread terminate([&] { EXPECT_EQ(server.stop(), 0) << "exit status"; });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(connect_raw(server.port()), -1) << "no new connections while draining";
  EXPECT_EQ(::recv(idle, buf, sizeof buf, 0), 0) << "the idle connection is closed at once";
  lock.release();
  terminate.join();
  for (std::thread& t : clients) t.join();
  ::close(idle);

  for (int i = 0; i < kUploads; ++i) EXPECT_EQ(bodies[static_cast<size_t>(i)], "0") << i;
  // Every answer's line is out before the process ends.
  const std::string drained_log = server.log();
  size_t lines = 0;
  for (size_t at = drained_log.find("route=/tollix/savescores.php status=200 "); at != std::string::npos;
       at = drained_log.find("route=/tollix/savescores.php status=200 ", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, static_cast<size_t>(kUploads)) << drained_log;
  // A new process can list only what is in the database, so the rows counted below show that the
  // uploads were committed, not just answered.
  ASSERT_TRUE(server.start());
  size_t stored = 0;
  for (int t = 0; t < 3; ++t) {
    auto res = server.client()->Get("/tollix/getscores.php?tb=" + std::to_string(t));
    ASSERT_TRUE(res);
    stored += parse_rows(res->body).size();
  }
  EXPECT_EQ(stored, static_cast<size_t>(kUploads));
  // Read after the restart, yet it must still hold the first run's lines, or the drain message
  // could not be found.
  const std::string log = server.log();
  EXPECT_NE(log.find("draining on SIGTERM"), std::string::npos);
  EXPECT_EQ(log.find("still open at the drain time-out"), std::string::npos);
}

}  // namespace
