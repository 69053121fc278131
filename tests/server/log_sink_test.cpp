// The request log's writer: a reader that stops reading holds the loops back instead of filling memory.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "log_sink.h"

namespace {

using tollix_server::LogSink;

TEST(LogSink, AStuckReaderHoldsTheLoopBackAndLosesNothing) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const int saved = dup(STDERR_FILENO);
  ASSERT_EQ(dup2(fds[1], STDERR_FILENO), STDERR_FILENO);

  const auto batch_of = [](int i) {
    std::string batch;
    for (int j = 0; j < 8192; ++j) batch += "line " + std::to_string(i) + "." + std::to_string(j) + " " + std::string(100, 'x') + "\n";
    return batch;
  };
  std::string expected;
  std::atomic<int> handed{0};
  {
    LogSink sink(1);
    sink.start();
    LogSink::Slot& slot = sink.slot();
    constexpr int kBatches = 40;  // 40 MB: far more than the sink may hold for one loop
    std::thread loop([&] {
      for (int i = 0; i < kBatches; ++i) {
        std::string batch = batch_of(i);
        sink.take(slot, batch);
        ++handed;
      }
    });
    for (int i = 0; i < kBatches; ++i) expected += batch_of(i);
    // Nobody reads: the loop must come to a stop within a few megabytes.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_LT(handed.load(), kBatches) << "every batch was taken and held while nothing was written";

    std::string read;
    std::thread reader([&] {
      char buf[65536];
      for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        read.append(buf, static_cast<size_t>(n));
      }
    });
    loop.join();
    sink.stop();
    dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(fds[1]);
    reader.join();
    ::close(fds[0]);
    EXPECT_EQ(read.size(), expected.size());
    EXPECT_TRUE(read == expected) << "lines lost or out of order";
  }
}

}  // namespace
