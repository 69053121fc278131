// The engine's draws are the same on every build: those of libstdc++ 12 here, and fixed numbers on any library.
#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct Range {
  int low, high;
};
const Range kRanges[] = {{0, 0}, {0, 1}, {1, 6}, {-5, 5}, {0, 21}, {1, 13}, {0, 999}, {-2147483647 - 1, 2147483647},
                         {100, 100000}, {-1000000, -3}};

#if defined(__GLIBCXX__)
TEST(Random, WholeAndRealDrawWhatLibstdcxxDrawsFromTheSameGenerator) {
  for (const Range& r : kRanges) {
    eng::Random ours;
    ours.fix_seed(20240101);
    std::mt19937_64 theirs(20240101);
    std::uniform_int_distribution<int> d(r.low, r.high);
    for (int i = 0; i < 20000; ++i) ASSERT_EQ(ours.whole(r.low, r.high), d(theirs)) << r.low << ".." << r.high;
  }
  for (double high : {1.0, 0.5, 360.0, 1e-3, 123456.789}) {
    eng::Random ours;
    ours.fix_seed(7);
    std::mt19937_64 theirs(7);
    std::uniform_real_distribution<double> d(0.0, high);
    for (int i = 0; i < 20000; ++i) {
      double want = d(theirs);
      ASSERT_EQ(ours.real(high), want >= high ? 0 : want) << high;
    }
  }
}
#endif

// The same on libc++ and in the browser: the first draws from one seed, written down from this build.
TEST(Random, TheFirstDrawsFromASeedAreFixedNumbers) {
  eng::Random r;
  r.fix_seed(12345);
  std::vector<int> wholes;
  for (int i = 0; i < 6; ++i) wholes.push_back(r.whole(1, 100));
  wholes.push_back(r.whole(-2147483647 - 1, 2147483647));
  EXPECT_EQ(wholes, (std::vector<int>{36, 41, 69, 56, 58, 21, -2024378293}));
  EXPECT_DOUBLE_EQ(r.real(1.0), 0.68892447787945044);
  EXPECT_EQ(r.whole(5, 4), 5);
  EXPECT_EQ(r.real(0), 0);
  EXPECT_EQ(r.real(-1), 0);
}

}  // namespace
