// The per-address upload limit over a sliding minute, on a clock the test moves.
#include <gtest/gtest.h>

#include "rate_limiter.h"

namespace {

using tollix_server::RateLimiter;

struct FakeClock {
  int64_t now = 1000;
  RateLimiter::Clock fn() {
    return [this] { return now; };
  }
};

TEST(RateLimiter, RefusesTheThirtyFirstInAMinuteUntilTheFirstAges) {
  FakeClock clock;
  RateLimiter limiter(30, clock.fn());
  for (int i = 0; i < 30; ++i) EXPECT_TRUE(limiter.allow("10.0.0.1")) << i;
  EXPECT_FALSE(limiter.allow("10.0.0.1"));
  EXPECT_TRUE(limiter.allow("10.0.0.2")) << "another address has its own count";
  clock.now += 59;
  EXPECT_FALSE(limiter.allow("10.0.0.1"));
  clock.now += 1;
  for (int i = 0; i < 30; ++i) EXPECT_TRUE(limiter.allow("10.0.0.1")) << i;
  EXPECT_FALSE(limiter.allow("10.0.0.1"));
}

TEST(RateLimiter, SteadySenderAtTheLimitIsNeverRefused) {
  FakeClock clock;
  RateLimiter limiter(30, clock.fn());
  for (int i = 0; i < 300; ++i) {
    EXPECT_TRUE(limiter.allow("10.0.0.1")) << "upload " << i;
    clock.now += 2;
  }
}

TEST(RateLimiter, RefusedAttemptsDoNotCount) {
  FakeClock clock;
  RateLimiter limiter(3, clock.fn());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(limiter.allow("a"));
  for (int s = 0; s < 59; ++s) {
    EXPECT_FALSE(limiter.allow("a"));
    clock.now += 1;
  }
  clock.now += 1;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.allow("a")) << i;
}

TEST(RateLimiter, ZeroMeansNoLimit) {
  FakeClock clock;
  RateLimiter limiter(0, clock.fn());
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(limiter.allow("a"));
}

}  // namespace
