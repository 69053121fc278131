// The UTC calendar that the daily deal and the tables by day and week share, and the daily deal's seed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Day numbers count whole UTC days from 1970-01-01 (day 0, a Thursday); a
// day runs from its midnight UTC to the next, whatever the device's zone.
int64_t utc_day_of(int64_t unix_seconds);

struct CivilDate {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
};

// The proleptic Gregorian calendar, both ways; `day_of_date` trusts its input
// (see `is_real_date`).
CivilDate date_of_day(int64_t day);
int64_t day_of_date(const CivilDate& date);
bool is_real_date(const CivilDate& date);

// The Monday that starts the ISO week holding `day`; a week runs from
// Monday 00:00 UTC for seven days.
int64_t iso_week_start(int64_t day);

// "YYYY-MM-DD" read strictly (four digits, two, two; a real date between the
// first and last days below); false for anything else.
bool parse_iso_date(std::string_view text, int64_t& day);
std::string iso_date_text(int64_t day);

// The range of days any table or deal may name: older or later ones are
// mistakes, not dates.
inline constexpr int64_t kFirstDay = 10957;   // 2000-01-01
inline constexpr int64_t kLastDay = 2932896;  // 9999-12-31

// A day's deal id is its date as the number YYYYMMDD (20270102 for
// 2 January 2027): readable in logs and uploads, and it sorts as days do.
int64_t deal_id_of_day(int64_t day);
// False when `deal_id` is not the id of a day between kFirstDay and kLastDay.
bool day_of_deal_id(int64_t deal_id, int64_t& day);

// The seed every build gives the random generator for the day's deal: the
// SplitMix64 finaliser of the id, so neighbouring days get unrelated deals
// and nothing but the date is needed (the deal works offline).
uint64_t daily_game_seed(int64_t deal_id);
