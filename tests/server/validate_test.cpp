// The rules an upload must pass: fields, numbers and their bounds, names, check value.
#include <gtest/gtest.h>

#include "check_value.h"
#include "validate.h"

namespace {

using namespace tollix_server;

// The tests build uploads as lists of form fields, sign them with this key and compare the text
// validate_upload returns with the expected reason, where an empty text means accepted. The
// helpers that sign and the calls that validate have to share the key, otherwise well-formed
// uploads would end in "wrong check value". One call passes a different key on purpose.
const std::string kKey = TOLLIX_DEFAULT_CHECK_KEY;

// Builds the five fields of a game table's upload. With `cs` left at "auto" the check value is
// computed from the other arguments, so a case with one bad field has just that fault and the
// reason can be pinned to it. Any other text is sent as it stands.
std::vector<FormField> fields_for(const std::string& name, const std::string& score,
                                  const std::string& extra, const std::string& tb,
                                  const std::string& cs = "auto") {
  std::string check = cs;
  if (cs == "auto") {
    long long s = 0;
    long long e = 0;
    // The results of parsing are ignored here because some cases pass text that is no number, such
    // as table "a". Those cases expect the complaint about the number itself, so it has to be
    // reported ahead of the check value.
    parse_whole_number(score, s);
    parse_whole_number(extra, e);
    long long t = 0;
    parse_whole_number(tb, t);
    check = std::to_string(tollix_check_value(kKey, static_cast<int>(t), name, s, e));
  }
  return {{"name", name}, {"score", score}, {"ex", extra}, {"cs", check}, {"tb", tb}};
}

// Joins `n` copies, and gives an empty string for zero or less. With the two-byte "\xC3\xB1", 20
// copies are 40 bytes but 20 code points, which is still accepted; 21 copies are refused. A limit
// counted in bytes would fail the first of these.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// One row of a test table, used by both table-driven tests below.
struct Case {
  const char* what;
  // A list rather than a map, so a row can leave a field out or give it twice, as "score twice"
  // does.
  std::vector<FormField> fields;
  std::string reason;  // empty: accepted
};

TEST(ValidateUpload, RefusesEachBadFieldWithItsReason) {
  const UploadLimits limits;  // 10000000 and 100000
  // Some literals are split, as in "\xAE" "b", because a hex escape takes in all hex digits that
  // follow and b is one. The rows for a number over its bound carry a matching check value,
  // leaving the bound as the sole fault. The score of 25 digits doesn't fit a long long, yet must
  // be reported as above the bound and not as malformed.
  const Case cases[] = {
      {"plain", fields_for("Ann", "250", "3", "0"), ""},
      {"empty name", fields_for("", "250", "3", "1"), ""},
      {"20 code points of two bytes", fields_for(repeat("\xC3\xB1", 20), "1", "0", "2"), ""},
      {"bounds themselves", fields_for("x", "10000000", "100000", "0"), ""},
      {"zero", fields_for("x", "0", "0", "0"), ""},
      {"21 code points", fields_for(repeat("\xC3\xB1", 21), "1", "0", "0"), "name longer than 20 characters"},
      {"bar", fields_for("a|b", "1", "0", "0"), "name holds \"|\""},
      {"tab", fields_for("a\tb", "1", "0", "0"), "name holds a control character"},
      {"newline", fields_for("a\nb", "1", "0", "0"), "name holds a control character"},
      {"DEL", fields_for("a\x7f", "1", "0", "0"), "name holds a control character"},
      {"C1 control", fields_for("a\xC2\x85", "1", "0", "0"), "name holds a control character"},
      {"bad UTF-8", fields_for("a\xFF", "1", "0", "0"), "name is not valid UTF-8"},
      // Format characters draw nothing; the bidirectional ones reorder the names around them.
      {"right-to-left override", fields_for("a\xE2\x80\xAE" "b", "1", "0", "0"), "name holds an invisible format character"},
      {"left-to-right isolate", fields_for("\xE2\x81\xA6x", "1", "0", "0"), "name holds an invisible format character"},
      {"right-to-left mark", fields_for("x\xE2\x80\x8F", "1", "0", "0"), "name holds an invisible format character"},
      {"Arabic letter mark", fields_for("x\xD8\x9C", "1", "0", "0"), "name holds an invisible format character"},
      {"zero-width space", fields_for("a\xE2\x80\x8B" "b", "1", "0", "0"), "name holds an invisible format character"},
      {"byte order mark", fields_for("\xEF\xBB\xBFx", "1", "0", "0"), "name holds an invisible format character"},
      {"soft hyphen", fields_for("a\xC2\xAD" "b", "1", "0", "0"), "name holds an invisible format character"},
      {"tag character", fields_for("x\xF3\xA0\x81\x81", "1", "0", "0"), "name holds an invisible format character"},
      {"visible accents and no-break space", fields_for("Zo\xC3\xAB\xC2\xA0\xE2\x82\xAC", "1", "0", "0"), ""},
      {"overlong UTF-8", fields_for("\xC0\xAF", "1", "0", "0"), "name is not valid UTF-8"},
      {"surrogate", fields_for("\xED\xA0\x80", "1", "0", "0"), "name is not valid UTF-8"},
      {"cut UTF-8", fields_for("ab\xE2\x82", "1", "0", "0"), "name is not valid UTF-8"},
      {"fraction", fields_for("x", "12.5", "0", "0", "1"), "score is not a whole number"},
      {"whole-valued fraction", fields_for("x", "12.0", "0", "0", "1"), "score is not a whole number"},
      {"exponent", fields_for("x", "1e3", "0", "0", "1"), "score is not a whole number"},
      {"blank", fields_for("x", " 12", "0", "0", "1"), "score is not a whole number"},
      {"plus sign", fields_for("x", "+5", "0", "0", "1"), "score is not a whole number"},
      {"empty score", fields_for("x", "", "0", "0", "1"), "score is not a whole number"},
      {"negative score", fields_for("x", "-1", "0", "0", "1"), "score is negative"},
      {"score too high", fields_for("x", "10000001", "0", "0"), "score above the bound 10000000"},
      {"score of 25 digits", fields_for("x", "9999999999999999999999999", "0", "0", "1"),
       "score above the bound 10000000"},
      {"negative extra", fields_for("x", "5", "-3", "0", "1"), "extra is negative"},
      {"fractional extra", fields_for("x", "5", "2.5", "0", "1"), "extra is not a whole number"},
      {"extra too high", fields_for("x", "5", "100001", "0"), "extra above the bound 100000"},
      {"table 4", fields_for("x", "5", "0", "4"), "table is not 0, 1, 2 or 3"},
      {"table -1", fields_for("x", "5", "0", "-1"), "table is not 0, 1, 2 or 3"},
      {"table text", fields_for("x", "5", "0", "a"), "table is not 0, 1, 2 or 3"},
      {"daily table without a deal", fields_for("x", "5", "0", "3"), "field \"deal\" missing"},
      {"wrong check value", fields_for("x", "5", "0", "0", "12345"), "wrong check value"},
      {"check value text", fields_for("x", "5", "0", "0", "abc"), "wrong check value"},
      {"check value of another score",
       fields_for("x", "6", "0", "0", std::to_string(tollix_check_value(kKey, 0, "x", 5, 0))), "wrong check value"},
      {"check value of another name",
       fields_for("y", "5", "0", "0", std::to_string(tollix_check_value(kKey, 0, "x", 5, 0))), "wrong check value"},
      {"check value of another table",
       fields_for("x", "5", "0", "1", std::to_string(tollix_check_value(kKey, 0, "x", 5, 0))), "wrong check value"},
      {"no name", {{"score", "5"}, {"ex", "0"}, {"cs", "1"}, {"tb", "0"}}, "field \"name\" missing"},
      {"no cs", {{"name", "a"}, {"score", "5"}, {"ex", "0"}, {"tb", "0"}}, "field \"cs\" missing"},
      {"score twice",
       {{"name", "a"}, {"score", "5"}, {"score", "9"}, {"ex", "0"}, {"cs", "1"}, {"tb", "0"}},
       "field \"score\" given twice"},
  };
  for (const Case& c : cases) {
    // A fresh Upload for each row keeps values filled in by an accepted row from reaching the next
    // one.
    Upload out;
    // The whole text is compared, so rewording a reason in validate_upload means changing it here
    // too. EXPECT lets the remaining rows run after a mismatch, and `what` tells which row failed.
    EXPECT_EQ(validate_upload(c.fields, limits, kKey, out), c.reason) << c.what;
  }
}

TEST(ValidateUpload, FillsTheUploadAndHonoursOtherLimits) {
  Upload out;
  // Leading zeros are allowed: "007" is read as 7, and the check value is computed from the number
  // 7, not from the text. ASSERT stops the test here on a refusal, since the fields read below
  // would then mean nothing.
  ASSERT_EQ(validate_upload(fields_for("Ann Lee", "007", "3", "2"), UploadLimits{}, kKey, out), "");
  EXPECT_EQ(out.name, "Ann Lee");
  EXPECT_EQ(out.score, 7);
  EXPECT_EQ(out.extra, 3);
  EXPECT_EQ(out.table, 2);

  // The score bound comes first, then the one for extra. A score of 100 lies on its bound and
  // passes, so the second call gets as far as the extra of 11.
  const UploadLimits tight{100, 10};
  EXPECT_EQ(validate_upload(fields_for("a", "101", "0", "0"), tight, kKey, out), "score above the bound 100");
  EXPECT_EQ(validate_upload(fields_for("a", "100", "11", "0"), tight, kKey, out), "extra above the bound 10");
  // A check value made with another key is wrong.
  EXPECT_EQ(validate_upload(fields_for("a", "5", "0", "0"), tight, "other key", out), "wrong check value");
}

// The daily table's uploads name a deal: a real date, not after today and at most a week before it, and
// covered by the check value. Today is 2027-01-10 (day 20828).
TEST(ValidateUpload, DailyUploadsNameARecentDealTheCheckValueCovers) {
  // Days are counted from 1970-01-01 as day 0. A fixed day keeps the results the same whenever the
  // test runs.
  const int64_t today = 20828;
  // Builds a daily upload for `deal`. A `signed_deal` of 0 or more is the deal the check value
  // covers instead, which lets the sent and the signed deal differ; the default of -1 signs the
  // one sent.
  const auto daily = [](const std::string& deal, long long signed_deal = -1) {
    // atoll stops at the first character that is no digit, so "2027-01-10" would give 2027. That
    // row therefore passes 20270110 itself, leaving the dashes as its only fault.
    const long long covered = signed_deal >= 0 ? signed_deal : std::atoll(deal.c_str());
    // The name, score and extra signed here must equal the ones sent. The deal stays last, at
    // index 5, where the loop below reads it.
    return std::vector<FormField>{{"name", "Ann"}, {"score", "250"}, {"ex", "3"},
                                  {"cs", std::to_string(tollix_daily_check_value(kKey, covered, "Ann", 250, 3))},
                                  {"tb", "3"}, {"deal", deal}};
  };
  // The limit of a week is inclusive: 20270103 is day 20821, seven days before today, and passes,
  // while 20270102 is day 20820 and is refused. The "game table's value" row signs table 3 with
  // the function for the other tables, which doesn't take the deal and so must not be accepted.
  const Case cases[] = {
      {"today", daily("20270110"), ""},
      {"a week late", daily("20270103"), ""},
      {"eight days late", daily("20270102"), "deal more than 7 days old"},
      {"tomorrow", daily("20270111"), "deal from the future"},
      {"distant past", daily("20000101"), "deal more than 7 days old"},
      {"not a date", daily("20270132"), "deal is not a date as YYYYMMDD"},
      {"dashes", daily("2027-01-10", 20270110), "deal is not a date as YYYYMMDD"},
      {"empty", daily("", 0), "deal is not a date as YYYYMMDD"},
      {"yesterday's value for today", daily("20270110", 20270109), "wrong check value"},
      {"game table's value", {{"name", "Ann"}, {"score", "250"}, {"ex", "3"},
                              {"cs", std::to_string(tollix_check_value(kKey, 3, "Ann", 250, 3))}, {"tb", "3"},
                              {"deal", "20270110"}}, "wrong check value"},
      {"deal on a game table", [] { auto f = fields_for("Ann", "250", "3", "0"); f.push_back({"deal", "20270110"}); return f; }(),
       "deal given for a table without deals"},
  };
  for (const Case& c : cases) {
    Upload out;
    EXPECT_EQ(validate_upload(c.fields, UploadLimits{}, kKey, out, today), c.reason) << c.what;
    // What `out` holds after a refusal is not checked.
    if (c.reason.empty()) {
      EXPECT_EQ(out.table, 3) << c.what;
      // The deal is kept as the number YYYYMMDD, such as 20270110, not as a day count. Index 5
      // exists because the accepted rows all come from `daily`; a new accepted row must keep that
      // order.
      EXPECT_EQ(out.deal, std::atoll(c.fields[5].value.c_str())) << c.what;
    }
  }
  // Each table's own plausibility bound.
  UploadLimits limits;
  // Indexed by table number. A value of -1 sets no bound of the table's own, so the general one
  // applies.
  limits.table_max_score = {-1, 500, -1, 200};
  Upload out;
  // `daily` sends a score of 250, above table 3's 200 though far below the general bound.
  EXPECT_EQ(validate_upload(daily("20270110"), limits, kKey, out, today), "score above the bound 200");
  EXPECT_EQ(validate_upload(fields_for("a", "501", "0", "1"), limits, kKey, out), "score above the bound 500");
  // The score refused on table 1 passes on table 2, whose entry is -1.
  EXPECT_EQ(validate_upload(fields_for("a", "501", "0", "2"), limits, kKey, out), "");
}

// Malformed input gives -1, which keeps it apart from the 0 of an empty string.
TEST(Utf8CodePoints, CountsCharactersNotBytes) {
  EXPECT_EQ(utf8_code_points(""), 0);
  EXPECT_EQ(utf8_code_points("abc"), 3);
  EXPECT_EQ(utf8_code_points("\xE2\x82\xAC" "1"), 2);      // euro sign
  // Four bytes count as one, not as the two units UTF-16 would need.
  EXPECT_EQ(utf8_code_points("\xF0\x9F\x98\x80"), 1);      // emoji
  // These bytes decode to 0x110000, the first value past the limit.
  EXPECT_EQ(utf8_code_points("\xF4\x90\x80\x80"), -1);     // past U+10FFFF
  // Three bytes that decode to 0x2F, a value that fits in one.
  EXPECT_EQ(utf8_code_points("\xE0\x80\xAF"), -1);         // overlong
}

}  // namespace
