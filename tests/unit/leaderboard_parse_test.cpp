// Leaderboard answers and uploads as text: parsing fetch bodies, global qualifying, queued names and upload bodies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/check_value.h"
#include "scores/hiscores.h"
#include "scores/leaderboard.h"
#include "base/globals.h"
#include "base/service_options.h"
#include "base/settings_store.h"
#include "support/game_harness.h"
#include "puzzle/state.h"

namespace {

// One expected row of a table, its members in the order of the grid's columns 0, 1 and 2.
struct Rec {
  std::string name;
  double score, extra;
};

eng::Grid defaults() { return tx::default_global_table(3); }

// Compares the first rows with the records, then the name and score of the rows behind them. An
// empty want therefore demands that the whole table still shows its default names and zero scores.
void expect_rows(const eng::Grid& t, const std::vector<Rec>& want, const std::string& what) {
  for (size_t r = 0; r < want.size(); ++r) {
    EXPECT_EQ(t.text(0, int(r)), want[r].name) << what << " row " << r;
    EXPECT_EQ(t.real(1, int(r)), want[r].score) << what << " row " << r;
    EXPECT_EQ(t.real(2, int(r)), want[r].extra) << what << " row " << r;
  }
  // Rows past the records keep what they held.
  for (int r = int(want.size()); r < t.height(); ++r) {
    EXPECT_EQ(t.text(0, r), "VORN games") << what << " row " << r;
    EXPECT_EQ(t.real(1, r), 0) << what << " row " << r;
  }
}

// A record counts once its third field has begun, even if that field is empty. So "|x|abc|" gives
// a row, as its last separator opens an empty extra that reads as 0, while "|Ann|120" has only two
// fields and gives none. After "|Ann|120|5|" the last separator opens just an empty name, which is
// dropped.
TEST(ParseGlobal, BodiesFillRowsInOrderAndIgnoreIncompleteRecords) {
  struct Case {
    std::string body;
    std::vector<Rec> rows;
  } cases[] = {
      {"|Ann|120|5", {{"Ann", 120, 5}}},
      {"|Ann|120|5|", {{"Ann", 120, 5}}},
      {"|Ann|120|5|Bob|90|4", {{"Ann", 120, 5}, {"Bob", 90, 4}}},
      {"|Ann|120|5|Bob|90", {{"Ann", 120, 5}}},  // cut inside a record: that row stays
      {"|Ann|120|5|Bob", {{"Ann", 120, 5}}},
      {"|Ann|120|5|Bob|", {{"Ann", 120, 5}}},
      {"|", {}},
      {"", {}},
      {"|Ann|120", {}},
      {"| spaced name |7|1", {{" spaced name ", 7, 1}}},  // names are taken unchanged
      {"|a#b|3|2.5", {{"a#b", 3, 2.5}}},
      {"|x|abc|", {{"x", 0, 0}}},  // an empty field is a field
      {"|x|abc|1", {{"x", 0, 1}}},  // a score that is not a number reads as 0
      {"||0|0", {{"", 0, 0}}},
  };
  for (const auto& c : cases) {
    eng::Grid t = defaults();
    tx::parse_global_highscores(t, c.body, "|", 3);
    expect_rows(t, c.rows, "\"" + c.body + "\"");
  }
}

TEST(ParseGlobal, MoreThanAHundredRecordsFillTheTableAndStop) {
  std::string body;
  // Scores fall from 1000 to 851, so row 99 holds record 99 with 1000 - 99 = 901 and an extra of
  // 99 % 7 = 1. Records 100 to 149 find no row, and the grid does not grow.
  for (int i = 0; i < 150; ++i)
    body += "|p" + std::to_string(i) + "|" + std::to_string(1000 - i) + "|" + std::to_string(i % 7);
  eng::Grid t = defaults();
  tx::parse_global_highscores(t, body, "|", 3);
  ASSERT_EQ(t.height(), 100);
  EXPECT_EQ(t.text(0, 0), "p0");
  EXPECT_EQ(t.text(0, 99), "p99");
  EXPECT_EQ(t.real(1, 99), 901);
  EXPECT_EQ(t.real(2, 99), 99 % 7);
}

TEST(ParseGlobal, ALaterShorterAnswerLeavesTheRowsBehindItsRecords) {
  eng::Grid t = defaults();
  tx::parse_global_highscores(t, "|a|50|1|b|40|1|c|30|1", "|", 3);
  // Only row 0 is written this time, so b stays in row 1 and the 30 of c in row 2.
  tx::parse_global_highscores(t, "|d|60|2", "|", 3);
  EXPECT_EQ(t.text(0, 0), "d");
  EXPECT_EQ(t.text(0, 1), "b");
  EXPECT_EQ(t.real(1, 2), 30);
}

struct Global : ::testing::Test {
  tx_test::GameHarness h{[] {
    eng::Options o;
    o.offline = true;
    o.extra[tx::kLeaderboardUrlOption] = "http://127.0.0.1:9";  // an address, so the uploader starts
    return o;
  }()};
  void SetUp() override { tx::init_hiscores(h.w(), 3, 3); }
};

TEST_F(Global, QualifiesOnlyWhileAvailableAndAboveTheLowestOfAllHundredRows) {
  tx::puzzle::State& ps = h.puzzle();
  tx::scores::State& ss = h.scores();
  std::string thirty, hundred;
  for (int i = 0; i < 30; ++i) thirty += "|t" + std::to_string(i) + "|" + std::to_string(500 - i) + "|1";
  // The last of these scores is 150 - 99 = 51, the bound a new score has to beat in table 2. The
  // thirty above end at 471 but leave seventy rows at 0, so in table 1 a score of 1 is enough.
  for (int i = 0; i < 100; ++i) hundred += "|h" + std::to_string(i) + "|" + std::to_string(150 - i) + "|1";
  tx::parse_global_highscores(h.w(), thirty, "|", 1);
  tx::parse_global_highscores(h.w(), hundred, "|", 2);
  struct Case {
    double connected, score, table, want;
  } cases[] = {
      {1, 1, 1, 1},      // rows 30..99 hold 0
      {1, 1, 0, 1},      // an empty table: every positive score
      {1, 0, 0, -1},     // 0 never
      {1, -1, 0, -1},
      {1, 51, 2, -1},    // equal to the lowest (51)
      {1, 52, 2, 1},
      {0, 999, 0, -1},   // not available
      {-1, 999, 0, -1},
      {1, 999, 3, -1},   // no such table
      {1, 999, -1, -1},
  };
  for (const auto& c : cases) {
    ss.connected = c.connected;
    EXPECT_EQ(tx::check_if_ghighscore(h.w(), c.score, c.table), c.want)
        << "connected " << c.connected << " score " << c.score << " table " << c.table;
  }
  // Defaults: the global score and the current mode's table.
  ss.connected = 1;
  ps.game_mode = 1;  // table 2
  ps.score = 52;
  EXPECT_EQ(tx::check_if_ghighscore(h.w()), 1);
  // Only the score is given here; the table still comes from the game mode, so 51 meets the same
  // lowest 51 and fails.
  EXPECT_EQ(tx::check_if_ghighscore(h.w(), 51), -1);
}

TEST(PendingName, ProtocolBreakingCharactersBecomeSlashesAndInvisibleOnesGo) {
  // A two-byte control character such as C2 85 turns into a single slash, while its neighbour C2
  // A0 and ordinary accented letters stay. The literal before cd is split because a hex escape
  // takes in every hex digit that follows, and c and d are such digits.
  const std::pair<std::string, std::string> cases[] = {
      {"a|b", "a/b"},           {"tab\there", "tab/here"}, {"new\nline", "new/line"}, {"del\x7f", "del/"},
      {"c1\xC2\x85x", "c1/x"}, {"Zo\xC3\xAB", "Zo\xC3\xAB"}, {"", ""},                {"||", "//"},
      {"\xC2\xA0nbsp", "\xC2\xA0nbsp"},
      // Format characters, which the service refuses, are left out.
      {"ab\xE2\x80\xAE" "cd", "abcd"}, {"\xEF\xBB\xBFx\xE2\x81\xA6", "x"}, {"a\xC2\xAD|b", "a/b"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(tx::pending_name(in), out) << in;
}

TEST(UploadBody, FieldsInOrderNameEncodedExtraRoundedDown) {
  const std::string key = "some-key";
  // The check value is worked out from the plain name and the rounded extra, 3 and not 3.9, so it
  // agrees with the ex field sent. The & in the name has to become %26, or it would end the field.
  EXPECT_EQ(tx::upload_body(key, "A B&C", 120, 3.9, 2),
            "name=A%20B%26C&score=120&ex=3&cs=" + std::to_string(tollix_check_value(key, 2, "A B&C", 120, 3)) +
                "&tb=2");
  EXPECT_EQ(tx::upload_body(key, "", 11, 0, 0),
            "name=&score=11&ex=0&cs=" + std::to_string(tollix_check_value(key, 0, "", 11, 0)) + "&tb=0");
}

TEST_F(Global, QueueingKeepsTheTenBestUnsentResultsWithSafeNames) {
  tx::puzzle::State& ps = h.puzzle();
  tx::scores::State& ss = h.scores();
  ss.name = "Pipe|Name";
  ps.game_mode = 1;
  ps.extra_data = 61.75;
  ps.score = 300;
  tx::upload_highscore(h.w());
  // Sorting by score, highest first, brings the result to row 0 whichever row the queue put it in.
  // The columns are name, score, extra and table number, here 2 for game mode 1.
  ss.puhs.sort_rows(1, false);
  EXPECT_EQ(ss.puhs.text(0, 0), "Pipe/Name");
  EXPECT_EQ(ss.puhs.real(1, 0), 300);
  EXPECT_EQ(ss.puhs.real(2, 0), 61);
  EXPECT_EQ(ss.puhs.real(3, 0), 2);
  eng::Grid stored;
  ASSERT_TRUE(tx::read_table(tx::load_setting(h.w(), "HISCORES", "pending_data", ""), 4, 10, stored));
  stored.sort_rows(1, false);
  EXPECT_EQ(stored.text(0, 0), "Pipe/Name");
  EXPECT_EQ(h.w().count<tx::online_hs>(), 1);  // one uploader, however many results

  // A result of 0 points takes no free row; ten full rows keep the ten best.
  ps.score = 0;
  tx::upload_highscore(h.w());
  int used = 0;
  for (int r = 0; r < 10; ++r) used += ss.puhs.real(1, r) > 0;
  EXPECT_EQ(used, 1);
  // With the 300 from before, twelve positive results compete for ten rows. 300 and 110 down to 30
  // make ten, so the lowest left is 30.
  for (int s = 1; s <= 11; ++s) {
    ps.score = s * 10;
    tx::upload_highscore(h.w());
  }
  ss.puhs.sort_rows(1, true);
  EXPECT_EQ(ss.puhs.real(1, 0), 30);  // 10 and 20 fell out
  EXPECT_EQ(h.w().count<tx::online_hs>(), 1);
}

}  // namespace
