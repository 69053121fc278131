// Known answers of the upload check value, worked out with an independent HMAC tool (openssl dgst -hmac).
#include <gtest/gtest.h>

#include "check_value.h"

namespace {

struct Vector {
  const char* key;
  int table;
  const char* name;
  long long score;
  long long extra;
  int64_t expected;
};

TEST(CheckValue, MatchesIndependentlyComputedHmac) {
  const Vector cases[] = {
      {TOLLIX_DEFAULT_CHECK_KEY, 0, "Ann", 1234, 5, 2015284212},
      {TOLLIX_DEFAULT_CHECK_KEY, 2, "", 0, 0, 882026880},
      {TOLLIX_DEFAULT_CHECK_KEY, 1, "a:b|c", 250, 3, 1290863237},
      {"another key", 0, "Zo\xC3\xAB", 10000000, 100000, 852830566},
  };
  for (const Vector& v : cases) {
    EXPECT_EQ(tollix_check_value(v.key, v.table, v.name, v.score, v.extra), v.expected)
        << v.key << " " << tollix_check_text(v.table, v.name, v.score, v.extra);
  }
}

// A captured upload must not pass under any other key, table, name, score or extra.
TEST(CheckValue, CoversKeyTableNameScoreAndExtra) {
  const int64_t base = tollix_check_value(TOLLIX_DEFAULT_CHECK_KEY, 0, "Ann", 250, 3);
  EXPECT_NE(base, tollix_check_value("other", 0, "Ann", 250, 3));
  EXPECT_NE(base, tollix_check_value(TOLLIX_DEFAULT_CHECK_KEY, 1, "Ann", 250, 3));
  EXPECT_NE(base, tollix_check_value(TOLLIX_DEFAULT_CHECK_KEY, 0, "Bob", 250, 3));
  EXPECT_NE(base, tollix_check_value(TOLLIX_DEFAULT_CHECK_KEY, 0, "Ann ", 250, 3));
  EXPECT_NE(base, tollix_check_value(TOLLIX_DEFAULT_CHECK_KEY, 0, "Ann", 251, 3));
  EXPECT_NE(base, tollix_check_value(TOLLIX_DEFAULT_CHECK_KEY, 0, "Ann", 250, 4));
  // "25:03" and "250:3" must not collide through the separator.
  EXPECT_NE(base, tollix_check_value(TOLLIX_DEFAULT_CHECK_KEY, 0, "Ann", 25, 3));
  // Nor can a colon in the name stand in for a field: the numbers come first.
  EXPECT_EQ(tollix_check_text(0, "3:x", 250, 3), "0:250:3:3:x");
}

// The daily table's value covers the deal: the same result under another day's deal does not pass.
TEST(CheckValue, DailyValueCoversTheDeal) {
  EXPECT_EQ(tollix_daily_check_value(TOLLIX_DEFAULT_CHECK_KEY, 20270102, "Ann", 1234, 5), 920079393);
  EXPECT_EQ(tollix_daily_check_value(TOLLIX_DEFAULT_CHECK_KEY, 20270103, "Ann", 1234, 5), 1368124674);
  EXPECT_EQ(tollix_daily_check_text(20270102, "Ann", 1234, 5), "3:20270102:1234:5:Ann");
}

}  // namespace
