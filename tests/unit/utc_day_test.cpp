// The UTC calendar and the daily deal's seed, against figures worked out with Python's datetime and a
// SplitMix64 written there from its published constants.
#include <gtest/gtest.h>

#include <set>

#include "protocol/utc_day.h"

namespace {

struct Known {
  const char* date;
  int64_t day;
  int64_t monday;
  int64_t deal;
  uint64_t seed;
};

const Known kKnown[] = {
    {"2000-01-01", 10957, 10952, 20000101, 17869258682354325993ull},  // a Saturday: its week began in 1999
    {"2024-02-29", 19782, 19779, 20240229, 2971461144707196042ull},
    {"2026-12-31", 20818, 20815, 20261231, 16705307322964617602ull},
    {"2027-01-01", 20819, 20815, 20270101, 14505432815329699679ull},  // same ISO week as the day before
    {"2027-01-02", 20820, 20815, 20270102, 15663976888622373139ull},
    {"9999-12-31", 2932896, 2932892, 99991231, 3899118591043806726ull},
};

TEST(UtcDay, DatesWeeksDealsAndSeedsMatchIndependentFigures) {
  for (const Known& k : kKnown) {
    int64_t day = 0;
    ASSERT_TRUE(parse_iso_date(k.date, day)) << k.date;
    EXPECT_EQ(day, k.day) << k.date;
    EXPECT_EQ(iso_date_text(day), k.date);
    EXPECT_EQ(iso_week_start(day), k.monday) << k.date;
    EXPECT_EQ(deal_id_of_day(day), k.deal) << k.date;
    int64_t back = 0;
    ASSERT_TRUE(day_of_deal_id(k.deal, back)) << k.deal;
    EXPECT_EQ(back, day);
    EXPECT_EQ(daily_game_seed(k.deal), k.seed) << k.date;
  }
  // A second before midnight and at it, and before 1970 (division rounds down, not toward zero).
  EXPECT_EQ(utc_day_of(20820LL * 86400 - 1), 20819);
  EXPECT_EQ(utc_day_of(20820LL * 86400), 20820);
  EXPECT_EQ(utc_day_of(-1), -1);
  EXPECT_EQ(iso_week_start(-1), -3);
}

TEST(UtcDay, EveryDayRoundTripsAndGetsItsOwnSeed) {
  std::set<uint64_t> seeds;
  for (int64_t day = 19000; day < 19000 + 3 * 366; ++day) {
    const CivilDate d = date_of_day(day);
    ASSERT_TRUE(is_real_date(d)) << day;
    ASSERT_EQ(day_of_date(d), day);
    const int64_t monday = iso_week_start(day);
    ASSERT_TRUE(monday <= day && day - monday < 7);
    ASSERT_EQ((monday + 3) % 7, 0) << "not a Monday: " << monday;
    seeds.insert(daily_game_seed(deal_id_of_day(day)));
  }
  EXPECT_EQ(seeds.size(), size_t{3 * 366});
}

TEST(UtcDay, RefusesWhatIsNotADate) {
  const char* const bad_dates[] = {"",           "2027-1-02",  "2027-01-2",  "2027/01/02", "20270102",
                                   "2027-13-01", "2027-00-10", "2027-02-29", "2027-04-31", "1999-12-31",
                                   "+027-01-02", "2027-01-02 ", " 2027-01-02", "2027-01-0x", "2027-01-32"};
  for (const char* text : bad_dates) {
    int64_t day = -5;
    EXPECT_FALSE(parse_iso_date(text, day)) << text;
    EXPECT_EQ(day, -5) << text;
  }
  const int64_t bad_deals[] = {0, -20270102, 20270229, 20271301, 20270100, 19991231, 100000101, 2027010};
  for (int64_t id : bad_deals) {
    int64_t day = -5;
    EXPECT_FALSE(day_of_deal_id(id, day)) << id;
  }
  int64_t day = 0;
  EXPECT_TRUE(parse_iso_date("2028-02-29", day));
}

}  // namespace
