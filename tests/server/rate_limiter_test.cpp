// The per-address upload limit over a sliding minute, on a clock the test moves.
#include <gtest/gtest.h>

#include <cstdio>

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

// However many addresses come, the table holds at most its bound; the one
// seen least recently goes first, so an address in use keeps its count.
TEST(RateLimiter, TheTableStaysWithinItsBoundForgettingTheLeastRecentlySeen) {
  FakeClock clock;
  RateLimiter limiter(2, clock.fn(), 3);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(limiter.allow("10.0.0.1"));
  ASSERT_TRUE(limiter.allow("10.0.0.2"));
  ASSERT_TRUE(limiter.allow("10.0.0.3"));
  EXPECT_FALSE(limiter.allow("10.0.0.1")) << "seen again, so now the most recent";
  ASSERT_TRUE(limiter.allow("10.0.0.4"));  // forgets 10.0.0.2
  EXPECT_EQ(limiter.addresses(), 3u);
  EXPECT_FALSE(limiter.allow("10.0.0.1")) << "still counted";
  EXPECT_TRUE(limiter.allow("10.0.0.2"));
  EXPECT_TRUE(limiter.allow("10.0.0.2")) << "forgotten, so counted afresh";

  RateLimiter wide(30, clock.fn(), 1000);
  char address[64];
  for (int i = 0; i < 100000; ++i) {
    std::snprintf(address, sizeof address, "2001:db8:%x:%x::1", i / 65536, i % 65536);
    ASSERT_TRUE(wide.allow(address)) << address;
  }
  EXPECT_EQ(wide.addresses(), 1000u);
}

// An IPv6 client picks any address of its /64, so the /64 is one client; an
// IPv4 address counts the same in its IPv4-mapped form.
TEST(RateLimiter, AnIpv6Slash64IsOneClient) {
  FakeClock clock;
  RateLimiter limiter(2, clock.fn());
  const std::pair<const char*, const char*> same[] = {
      {"2001:db8:1:2::1", "2001:db8:1:2:ffff:eeee:dddd:cccc"},
      {"10.0.0.7", "::ffff:10.0.0.7"},
  };
  for (const auto& [a, b] : same) {
    ASSERT_TRUE(limiter.allow(a));
    ASSERT_TRUE(limiter.allow(b));
    EXPECT_FALSE(limiter.allow(a)) << a << " and " << b << " are one client";
  }
  EXPECT_TRUE(limiter.allow("2001:db8:1:3::1")) << "the next /64 is another client";
  EXPECT_TRUE(limiter.allow("10.0.0.8"));
}

}  // namespace
