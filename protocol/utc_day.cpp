// The UTC calendar that the daily deal and the tables by day and week share, and the daily deal's seed.
#include "utc_day.h"

namespace {

// Converts between Unix seconds, day numbers, calendar dates, ISO text and deal ids, with the day
// number as the common form. Text and ids are split into a CivilDate, which day_in_range checks
// before day_of_date turns it into a day; the way back goes through date_of_day. Nothing is stored
// between calls. floor_div rounds down where plain division rounds towards zero, so second -1
// falls on day -1 instead of day 0.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

int64_t utc_day_of(int64_t unix_seconds) { return floor_div(unix_seconds, 86400); }

// Howard Hinnant's days-from-civil algorithm: years counted from March, so
// the leap day is the last day of a 400-year era's year.
int64_t day_of_date(const CivilDate& d) {
  // January and February count with the year before: 2000-01-01 has y 1999, era 4 and yoe 399.
  const int64_t y = d.year - (d.month <= 2);
  const int64_t era = floor_div(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t mp = (d.month + 9) % 12;
  // With March as month 0, (153 * mp + 2) / 5 gives the days before the month: 31 for April, 61
  // for May.
  const int64_t doy = (153 * mp + 2) / 5 + d.day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 2000-01-01, doe is 146037, so 4 * 146097 + 146037 - 719468 = 10957, which is kFirstDay.
  return era * 146097 + doe - 719468;
}

CivilDate date_of_day(int64_t day) {
  const int64_t z = day + 719468;
  const int64_t era = floor_div(z, 146097);
  const int64_t doe = z - era * 146097;
  // The divisions take out the leap days before dividing by 365. The last term matters only on an
  // era's last day, 146096, which would otherwise give year 400 instead of 399.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  CivilDate out;
  out.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  out.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  out.year = static_cast<int>(yoe + era * 400 + (out.month <= 2));
  return out;
}

bool is_real_date(const CivilDate& d) {
  // The month must be checked before it indexes kLengths.
  if (d.month < 1 || d.month > 12 || d.day < 1) return false;
  static const int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
  return d.day <= kLengths[d.month - 1] + (d.month == 2 && leap);
}

// Day 0 gives -3, the Monday before it; flooring keeps days before 1970 in the right week too.
int64_t iso_week_start(int64_t day) {
  // Day 0 was a Thursday, three days after a Monday.
  return day - (day + 3 - floor_div(day + 3, 7) * 7);
}

namespace {

// The caller must have checked the length. On failure `value` may hold the digits read so far.
bool digits(std::string_view text, size_t from, size_t count, int& value) {
  value = 0;
  for (size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

bool day_in_range(const CivilDate& d, int64_t& day) {
  // day_of_date would turn 30 February 2027 into 2 March, so unreal dates must be refused first.
  // `day` is written only on success.
  if (!is_real_date(d)) return false;
  const int64_t n = day_of_date(d);
  if (n < kFirstDay || n > kLastDay) return false;
  day = n;
  return true;
}

}  // namespace

bool parse_iso_date(std::string_view text, int64_t& day) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  CivilDate d;
  if (!digits(text, 0, 4, d.year) || !digits(text, 5, 2, d.month) || !digits(text, 8, 2, d.day)) return false;
  return day_in_range(d, day);
}

std::string iso_date_text(int64_t day) {
  const CivilDate d = date_of_day(day);
  char buf[16];
  // Clamping keeps each of the four year characters a digit.
  const int y = d.year < 0 ? 0 : d.year > 9999 ? 9999 : d.year;
  buf[0] = static_cast<char>('0' + y / 1000);
  buf[1] = static_cast<char>('0' + y / 100 % 10);
  buf[2] = static_cast<char>('0' + y / 10 % 10);
  buf[3] = static_cast<char>('0' + y % 10);
  buf[4] = '-';
  buf[5] = static_cast<char>('0' + d.month / 10);
  buf[6] = static_cast<char>('0' + d.month % 10);
  buf[7] = '-';
  buf[8] = static_cast<char>('0' + d.day / 10);
  buf[9] = static_cast<char>('0' + d.day % 10);
  return std::string(buf, 10);
}

int64_t deal_id_of_day(int64_t day) {
  const CivilDate d = date_of_day(day);
  return int64_t{d.year} * 10000 + d.month * 100 + d.day;
}

bool day_of_deal_id(int64_t deal_id, int64_t& day) {
  // Keeps the year at four digits; 20270230 and 19991231 pass here and are refused by
  // day_in_range.
  if (deal_id < 10000101 || deal_id > 99991231) return false;
  CivilDate d;
  d.year = static_cast<int>(deal_id / 10000);
  d.month = static_cast<int>(deal_id / 100 % 100);
  d.day = static_cast<int>(deal_id % 100);
  return day_in_range(d, day);
}

// Each step is reversible modulo 2^64, so different ids never share a seed. Changing a constant
// changes the daily deals.
uint64_t daily_game_seed(int64_t deal_id) {
  uint64_t z = static_cast<uint64_t>(deal_id) + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
