// Local score tables: defaults and their storing, table numbers, qualifying, insertion, reset, stored texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "scores/hiscores.h"
#include "scores/leaderboard.h"
#include "base/globals.h"
#include "base/service_options.h"
#include "base/settings_store.h"
#include "support/game_harness.h"

namespace {

using tx_test::GameHarness;

// Offline with an address, so the leaderboard's workers start and find no network.
eng::Options offline(const char* address = "http://127.0.0.1:9") {
  eng::Options o;
  o.offline = true;
  o.extra[tx::kLeaderboardUrlOption] = address;
  return o;
}

// The game's world before its first frame: start-up of the score tables alone.
struct Tables : ::testing::Test {
  // GoogleTest builds a new fixture for each test, so each one starts with its own harness. init
  // is a separate call because a stored name, for example, must be written before start-up reads
  // it.
  GameHarness h{offline()};
  eng::World& w() { return h.w(); }
  tx::Globals& g() { return h.g(); }
  tx::puzzle::State& puzzle() { return h.puzzle(); }
  tx::scores::State& scores() { return h.scores(); }
  void init() { tx::init_hiscores(w(), 3, 3); }
  std::string stored(int t) { return tx::load_setting(w(), "HISCORES", "local_data_" + std::to_string(t), ""); }
  int log_count(const std::string& needle) {
    int n = 0;
    for (const auto& l : w().log().recent()) n += l.find(needle) != std::string::npos;
    return n;
  }
};

void expect_default_local(const eng::Grid& t, const std::string& what) {
  // A failed ASSERT leaves just this helper, not the calling test; it stops the cell checks from
  // running on a table of the wrong size.
  ASSERT_EQ(t.width(), 3) << what;
  ASSERT_EQ(t.height(), 10) << what;
  const double extras[10] = {5, 5, 4, 4, 3, 3, 2, 2, 1, 1};
  for (int j = 0; j < 10; ++j) {
    EXPECT_EQ(t.text(0, j), "VORN games") << what << " row " << j;
    EXPECT_EQ(t.real(1, j), (10 - j) * 10) << what << " row " << j;
    EXPECT_EQ(t.real(2, j), extras[j]) << what << " row " << j;
  }
}

void expect_same_grid(const eng::Grid& a, const eng::Grid& b) {
  // Sizes come first, since the loops run over the cells of a and would miss extra rows or columns
  // in b.
  ASSERT_EQ(a.width(), b.width());
  ASSERT_EQ(a.height(), b.height());
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) EXPECT_TRUE(a.get(x, y) == b.get(x, y)) << "cell " << x << "," << y;
}

TEST_F(Tables, FirstStartHasDefaultTablesStoredAndTheDefaultName) {
  init();
  ASSERT_EQ(scores().lhs.size(), 3u);
  ASSERT_EQ(scores().ghs.size(), 3u);
  for (int t = 0; t < 3; ++t) {
    expect_default_local(scores().lhs[size_t(t)], "local " + std::to_string(t));
    eng::Grid back;
    ASSERT_TRUE(tx::read_table(stored(t), 3, 10, back)) << t;
    // init_hiscores must have written the defaults it created, since the stored text is read back
    // here and compared with the table in memory.
    expect_same_grid(back, scores().lhs[size_t(t)]);
    const eng::Grid& gt = scores().ghs[size_t(t)];
    ASSERT_EQ(gt.height(), 100);
    EXPECT_EQ(gt.text(0, 99), "VORN games");
    EXPECT_EQ(gt.real(1, 99), 0);
  }
  EXPECT_EQ(log_count(" not found! (Created)"), 3);
  EXPECT_EQ(log_count("Leaderboard init finished."), 1);
  ASSERT_EQ(scores().puhs.width(), 4);
  ASSERT_EQ(scores().puhs.height(), 10);
  EXPECT_EQ(scores().puhs.text(0, 0), "");
  EXPECT_EQ(scores().puhs.real(1, 0), 0);
  EXPECT_EQ(scores().puhs.real(3, 9), -1);
  EXPECT_EQ(scores().name, "VORN games");
  EXPECT_EQ(scores().last_name, "VORN games");
  // The leaderboard workers of this step: offline, the retriever is gone at once, the uploader at its timer.
  EXPECT_EQ(w().count<tx::online_hs>(), 1);
  EXPECT_EQ(w().count<tx::online_hs_retr>(), 0);
  EXPECT_EQ(scores().connected, -1);
}

TEST(TablesWithoutAddress, NoWorkersStartAndResultsStillQueue) {
  GameHarness h{offline("")};
  tx::init_hiscores(h.w(), 3, 3);
  EXPECT_EQ(h.w().count<tx::online_hs>() + h.w().count<tx::online_hs_retr>(), 0);
  EXPECT_EQ(h.scores().connected, -1);
  EXPECT_TRUE(h.w().log().contains("No leaderboard address: online tables off."));
  h.puzzle().score = 40;
  h.puzzle().game_mode = 1;
  // Without workers the result cannot be sent, yet it must land in pending_data, a table of 4
  // columns by 10 rows.
  tx::upload_highscore(h.w());
  tx::get_global_hs(h.w());
  EXPECT_EQ(h.w().count<tx::online_hs>() + h.w().count<tx::online_hs_retr>(), 0);
  eng::Grid stored;
  ASSERT_TRUE(tx::read_table(tx::load_setting(h.w(), "HISCORES", "pending_data", ""), 4, 10, stored));
  // Sorting with the highest score first brings the queued 40 to row 0, wherever the upload placed
  // it.
  stored.sort_rows(1, false);
  EXPECT_EQ(stored.real(1, 0), 40) << "queued for a build or start that has an address";
}

TEST_F(Tables, StoredNameIsLoadedForBoth) {
  tx::save_setting(w(), "SETTINGS", "player_name", "Ada");
  init();
  EXPECT_EQ(scores().name, "Ada");
  EXPECT_EQ(scores().last_name, "Ada");
}

TEST(TableNumber, ModesMapToThreeTables) {
  const double want[][2] = {{3, 0}, {0, 1}, {1, 2}, {2, 0}};
  for (const auto& c : want) EXPECT_EQ(tx::get_table_number(c[0]), c[1]) << "mode " << c[0];
}

TEST_F(Tables, QualifyingNeedsMoreThanTheLowestScoreOfTheModesTable) {
  init();
  // Mode 0's table (1) gets a lowest score of 40; the others keep their defaults (lowest 10).
  for (int j = 0; j < 10; ++j) scores().lhs[1].set(1, j, 40.0 + j);
  // A score must be strictly higher than the lowest in its table: 10 fails against 10 while 10.5
  // passes, and 11 fails in mode 0, where the lowest is 40.
  struct Case {
    double mode, score, want;
  } cases[] = {{3, 10, -1}, {3, 11, 1}, {2, 11, 1}, {1, 10, -1}, {1, 10.5, 1},
               {0, 40, -1}, {0, 41, 1}, {0, 11, -1}, {3, 0, -1}, {3, -5, -1}};
  for (const auto& c : cases) {
    puzzle().game_mode = c.mode;
    // The explicit score is tried before puzzle().score is updated, so the two forms of the call
    // are checked separately.
    EXPECT_EQ(tx::check_if_hiscore(w(), c.score), c.want) << "mode " << c.mode << " score " << c.score;
    puzzle().score = c.score;
    EXPECT_EQ(tx::check_if_hiscore(w()), c.want) << "global score, mode " << c.mode << " score " << c.score;
  }
}

TEST_F(Tables, InsertionReplacesTheLowestRowKeepsOrderAndSavesEveryTable) {
  init();
  puzzle().game_mode = 3;
  puzzle().score = 11;
  puzzle().extra_data = 7;
  scores().name = "Ada";
  ASSERT_EQ(tx::check_if_hiscore(w()), 1);
  tx::insert_hiscore(w(), 5);
  const eng::Grid& t = scores().lhs[0];
  ASSERT_EQ(t.height(), 10);
  // 11 beats the lowest default, 10, so that row is replaced and the new one stays last, below 20.
  EXPECT_EQ(t.text(0, 9), "Ada");
  EXPECT_EQ(t.real(1, 9), 11);
  EXPECT_EQ(t.real(1, 8), 20);
  for (int j = 1; j < 10; ++j) EXPECT_GE(t.real(1, j - 1), t.real(1, j));
  EXPECT_EQ(tx::check_if_hiscore(w(), 11), -1);  // now the lowest

  puzzle().game_mode = 1;
  puzzle().score = 95;
  puzzle().extra_data = 75.25;  // seconds survived keep their fraction here
  scores().name = "Bo";
  tx::insert_hiscore(w());
  // Mode 1 writes to table 2, where 95 falls between 100 and 90 and so takes row 1.
  EXPECT_EQ(scores().lhs[2].text(0, 1), "Bo");
  EXPECT_EQ(scores().lhs[2].real(2, 1), 75.25);

  // The store holds the tables as shown.
  const std::vector<eng::Grid> shown = scores().lhs;
  // Resetting memory first means a match can only come from the store; the reset must not write
  // there itself.
  tx::hiscores_reset(w());
  tx::hiscores_load(w());
  for (size_t i = 0; i < 3; ++i) expect_same_grid(scores().lhs[i], shown[i]);
}

TEST_F(Tables, ResetThenSaveRestoresAllThreeTables) {
  init();
  // These modes map to tables 0, 1 and 2, so each table gets a 500 that the reset has to remove.
  for (double mode : {3.0, 0.0, 1.0}) {
    puzzle().game_mode = mode;
    puzzle().score = 500;
    tx::insert_hiscore(w());
  }
  tx::hiscores_reset(w());
  tx::hiscores_save(w());
  // Spoils the tables in memory, so that finding the defaults afterwards proves they were loaded
  // from the store.
  for (int t = 0; t < 3; ++t) scores().lhs[size_t(t)].set(1, 0, 1.0);
  tx::hiscores_load(w());
  for (int t = 0; t < 3; ++t) expect_default_local(scores().lhs[size_t(t)], "table " + std::to_string(t));
}

TEST_F(Tables, TextsAndNumbersReadBackExactlyThroughTheSettingsFile) {
  init();
  // These texts hold separators, outer blanks, non-ASCII bytes, an empty name and one that looks
  // like a serialised cell, which a settings file could split, trim or misread.
  const std::vector<std::string> names = {"a;b=c", "  lead", "trail  ", "\xC3\xBC#|\\", "[x]", "", "s5:abc;", "VORN"};
  const std::vector<double> numbers = {1.0 / 3, 1e17 + 8, -0.5, 75.25, 0, 123456789, 2.5e-300, 99};
  eng::Grid& t = scores().lhs[2];
  for (int j = 0; j < 8; ++j) {
    t.set(0, j, names[size_t(j)]);
    t.set(1, j, numbers[size_t(j)]);
    t.set(2, j, numbers[size_t(7 - j)]);
  }
  // A copy is needed because t refers to the live table, which the reset and load below overwrite.
  const eng::Grid written = t;
  tx::hiscores_save(w());
  tx::hiscores_reset(w());
  tx::hiscores_load(w());
  expect_same_grid(scores().lhs[2], written);
}

TEST_F(Tables, UnreadableStoredTableGivesTheDefaultTableAndADebugLine) {
  // Both are well-formed grids, but a local table must be 3 by 10, so they have to be refused on
  // size.
  eng::Grid wrong_rows(3, 5), wrong_cols(4, 10);
  const std::string cases[] = {"garbage", "G1;3;10;n0x1p+0;", wrong_rows.serialise(), wrong_cols.serialise(),
                               "G1;3;10;" + std::string(30, ';')};
  for (const std::string& text : cases) {
    // A new game for each text, with the bad table stored before start-up, since loading happens
    // in init_hiscores.
    GameHarness fresh{offline()};
    tx::save_setting(fresh.w(), "HISCORES", "local_data_1", text);
    tx::init_hiscores(fresh.w(), 3, 3);
    expect_default_local(fresh.scores().lhs[1], text);
    EXPECT_TRUE(fresh.w().log().contains("Local leaderboard 1 could not be read; using the default table.")) << text;
    eng::Grid back;
    // The unreadable text must also be gone from the store, replaced by a table that reads back.
    EXPECT_TRUE(tx::read_table(tx::load_setting(fresh.w(), "HISCORES", "local_data_1", ""), 3, 10, back)) << text;
  }
}

}  // namespace
