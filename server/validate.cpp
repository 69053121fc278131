// Rules an uploaded result must pass before it is stored.
#include "validate.h"

#include "replay.h"

#include <climits>

#include "check_value.h"
#include "name_text.h"
#include "service_clock.h"
#include "utc_day.h"

namespace tollix_server {

// Turns the form fields of one upload into a filled Upload, or into a text saying why it was
// refused. validate_upload first gathers the fields by name, then settles the table and deal,
// because the score bound and the check value both depend on them. Numbers go through
// parse_whole_number and the name through check_name before the check value is compared, and the
// replay is decoded last. An empty string means success at every level, so the first reason that
// is not empty ends the work.
NumberParse parse_whole_number(std::string_view text, long long& value) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  if (text.empty()) return NumberParse::not_whole;
  long long v = 0;
  size_t significant = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return NumberParse::not_whole;
    if (significant > 0 || c != '0') ++significant;
    // Leading zeros are not counted, so "000123" has three significant digits. Eighteen digits
    // always fit a long long; later ones are no longer added, but the loop still runs on so that a
    // stray letter after them is refused.
    if (significant <= 18) v = v * 10 + (c - '0');
  }
  // "-0" passes as plain zero. A refused text leaves the caller's value untouched.
  if (negative && v != 0) return NumberParse::negative;
  value = significant > 18 ? LLONG_MAX : v;
  return NumberParse::ok;
}

long long utf8_code_points(std::string_view text) {
  long long count = 0;
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t len = 0;
    char32_t cp = 0;
    if (c < 0x80) {
      len = 1;
      cp = c;
    } else if (c >= 0xc2 && c <= 0xdf) {
      len = 2;
      cp = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
      len = 3;
      cp = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      len = 4;
      cp = c & 0x07;
    } else {
      return -1;
    }
    // A sequence cut off by the end of the text must be refused here, before the loop below reads
    // its continuation bytes.
    if (i + len > text.size()) return -1;
    for (size_t k = 1; k < len; ++k) {
      const unsigned char cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xc0) != 0x80) return -1;
      // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends as
      // 0x20AC.
      cp = (cp << 6) | (cc & 0x3f);
    }
    // Overlong forms, UTF-16 surrogates and values past U+10FFFF are not text.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10ffff)) ||
        (cp >= 0xd800 && cp <= 0xdfff)) {
      return -1;
    }
    ++count;
    i += len;
  }
  return count;
}

std::string check_name(std::string_view name) {
  const long long points = utf8_code_points(name);
  if (points < 0) return "name is not valid UTF-8";
  if (points > static_cast<long long>(kMaxNameCodePoints)) {
    return "name longer than " + std::to_string(kMaxNameCodePoints) + " characters";
  }
  // Looking at single bytes is enough, since in the UTF-8 established above a byte below 0x80 is a
  // whole character and C2 can only be a lead byte.
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == '|') return "name holds \"|\"";
    if (c < 0x20 || c == 0x7f) return "name holds a control character";
    // U+0080..U+009F (C1 controls) are encoded as C2 80 .. C2 9F.
    if (c == 0xc2 && i + 1 < name.size()) {
      const unsigned char next = static_cast<unsigned char>(name[i + 1]);
      if (next >= 0x80 && next <= 0x9f) return "name holds a control character";
    }
  }
  if (has_format_character(name)) return "name holds an invisible format character";
  return {};
}

namespace {

// Reads one bounded whole number field; empty on success, else the reason.
std::string read_bounded(std::string_view label, const std::string& text, long long max,
                         long long& value) {
  switch (parse_whole_number(text, value)) {
    case NumberParse::not_whole:
      return std::string(label) + " is not a whole number";
    case NumberParse::negative:
      return std::string(label) + " is negative";
    case NumberParse::ok:
      break;
  }
  if (value > max) return std::string(label) + " above the bound " + std::to_string(max);
  return {};
}

}  // namespace

std::string validate_upload(const std::vector<FormField>& fields, const UploadLimits& limits,
                            const std::string& check_key, Upload& out, int64_t today) {
  // The positions matter: the code below reads `found` by these indexes, and the first five names
  // are the required ones. Fields with other names are ignored.
  static const char* const names[] = {"name", "score", "ex", "cs", "tb", "deal", "rp"};
  const std::string* found[7] = {};
  for (const FormField& f : fields) {
    for (int k = 0; k < 7; ++k) {
      if (f.name != names[k]) continue;
      // Two values for one field leave it unclear which one the check value covers.
      if (found[k] != nullptr) return std::string("field \"") + names[k] + "\" given twice";
      found[k] = &f.value;
    }
  }
  for (int k = 0; k < 5; ++k) {
    if (found[k] == nullptr) return std::string("field \"") + names[k] + "\" missing";
  }

  long long table = 0;
  if (parse_whole_number(*found[4], table) != NumberParse::ok || table > kDailyTable) {
    return "table is not 0, 1, 2 or 3";
  }
  long long deal = 0;
  if (table == kDailyTable) {
    if (found[5] == nullptr) return "field \"deal\" missing";
    int64_t day = 0;
    if (parse_whole_number(*found[5], deal) != NumberParse::ok || !day_of_deal_id(deal, day)) {
      return "deal is not a date as YYYYMMDD";
    }
    if (today < 0) today = utc_day_of(service_now());
    if (day > today) return "deal from the future";
    // With today as day 100, days 93 to 100 are accepted and day 92 is refused.
    if (day < today - kDealDaysLate) return "deal more than " + std::to_string(kDealDaysLate) + " days old";
  } else if (found[5] != nullptr) {
    return "deal given for a table without deals";
  }
  long long score = 0;
  long long extra = 0;
  // The table is known to be 0 to 3 by now, which the lookup in table_max_score relies on.
  std::string reason = read_bounded("score", *found[1], limits.max_score_of(static_cast<int>(table)), score);
  if (reason.empty()) reason = read_bounded("extra", *found[2], limits.max_extra, extra);
  if (reason.empty()) reason = check_name(*found[0]);
  if (!reason.empty()) return reason;

  long long check = 0;
  const std::string_view rp = found[6] ? std::string_view(*found[6]) : std::string_view();
  // A daily result is checked with its deal id, the others with their table number.
  const int64_t expected = table == kDailyTable
                               ? tollix_daily_check_value(check_key, deal, *found[0], score, extra, rp)
                               : tollix_check_value(check_key, static_cast<int>(table), *found[0], score, extra, rp);
  if (parse_whole_number(*found[3], check) != NumberParse::ok || check != expected) return "wrong check value";
  if (found[6] && !replay::decode_field(*found[6], out.replay)) return "replay is not base64url";
  // These fields are set only after the last check, so a refused upload leaves them as they were.
  out.name = *found[0];
  out.score = score;
  out.extra = extra;
  out.table = static_cast<int>(table);
  out.deal = deal;
  return {};
}

}  // namespace tollix_server
