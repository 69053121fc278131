// Known answers of the upload check value, worked out with an independent HMAC tool (openssl dgst -hmac).
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string>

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

// The value as OpenSSL's HMAC gave it, which every result already stored was checked with.
int64_t openssl_check_value(const std::string& key, int table, const std::string& name, long long score,
                            long long extra) {
  const std::string text = tollix_check_text(table, name, score, extra);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
       text.size(), digest, &digest_len);
  const uint32_t head = (uint32_t{digest[0]} << 24) | (uint32_t{digest[1]} << 16) | (uint32_t{digest[2]} << 8) |
                        uint32_t{digest[3]};
  return static_cast<int64_t>(head & 0x7fffffffu);
}

TEST(CheckValue, EqualsOpenSslsOverKeysAndNames) {
  // Keys shorter than, as long as and longer than SHA-256's 64-byte block (a longer one is hashed first), and
  // names empty, multi-byte, with NUL and long.
  const std::string keys[] = {TOLLIX_DEFAULT_CHECK_KEY, "", "k", std::string(63, 'a'), std::string(64, 'b'),
                              std::string(65, 'c'), std::string(300, '\xff'), std::string("nul\0key", 7)};
  const std::string names[] = {"", "Ann", "Zo\xC3\xAB Player", "a:b|c", std::string("x\0y", 3),
                               std::string(200, 'N'), "\xE6\x9D\xB1\xE4\xBA\xAC"};
  const long long numbers[][2] = {{0, 0}, {250, 3}, {9007199254740993, -1}, {-5, 1LL << 40}};
  for (const std::string& key : keys)
    for (const std::string& name : names)
      for (int table = 0; table < 3; ++table)
        for (const auto& n : numbers)
          ASSERT_EQ(tollix_check_value(key, table, name, n[0], n[1]), openssl_check_value(key, table, name, n[0], n[1]))
              << key.size() << "-byte key, " << tollix_check_text(table, name, n[0], n[1]);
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
