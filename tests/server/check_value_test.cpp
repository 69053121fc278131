// Known answers of the upload check value, worked out with an independent HMAC tool.
#include <gtest/gtest.h>

#include "check_value.h"

namespace {

struct Vector {
  const char* key;
  long long score;
  long long extra;
  int64_t expected;
};

TEST(CheckValue, MatchesIndependentlyComputedHmac) {
  const Vector cases[] = {
      {TOLLIX_DEFAULT_CHECK_KEY, 1234, 5, 1053412893},
      {TOLLIX_DEFAULT_CHECK_KEY, 0, 0, 248616124},
      {TOLLIX_DEFAULT_CHECK_KEY, 250, 3, 1539077442},
      {"another key", 10000000, 100000, 1630095228},
  };
  for (const Vector& v : cases) {
    EXPECT_EQ(tollix_check_value(v.key, v.score, v.extra), v.expected)
        << v.key << " " << v.score << ":" << v.extra;
  }
}

TEST(CheckValue, DependsOnKeyScoreAndExtra) {
  const int64_t base = tollix_check_value(TOLLIX_DEFAULT_CHECK_KEY, 250, 3);
  EXPECT_NE(base, tollix_check_value("other", 250, 3));
  EXPECT_NE(base, tollix_check_value(TOLLIX_DEFAULT_CHECK_KEY, 251, 3));
  EXPECT_NE(base, tollix_check_value(TOLLIX_DEFAULT_CHECK_KEY, 250, 4));
  // "25:03" and "250:3" must not collide through the separator.
  EXPECT_NE(base, tollix_check_value(TOLLIX_DEFAULT_CHECK_KEY, 25, 3));
}

}  // namespace
