// The modes table: every stored number finds its row, the wheel and the score tables agree with the rows, and
// `extra_data` reads as each mode counts it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "puzzle/modes.h"
#include "screens/selector.h"

namespace {

using tx::Mode;
using tx::mode_row;

TEST(Modes, EveryNumberFindsItsRowAndOthersReadAsClassic) {
  for (int n = 0; n < tx::kModeCount; ++n) EXPECT_EQ(int(mode_row(n).mode), n);
  for (double n : {-1.0, 4.0, 2.5, 1e9}) EXPECT_EQ(mode_row(n).mode, Mode::classic) << n;
}

TEST(Modes, EachWheelSectorShowsOneModeAndTheWheelReadsIt) {
  std::set<int> sectors;
  for (int n = 0; n < tx::kModeCount; ++n) {
    const tx::ModeRow& r = mode_row(n);
    EXPECT_TRUE(sectors.insert(r.wheel_sector).second) << "two modes in sector " << r.wheel_sector;
    EXPECT_EQ(tx::mode_in_sector(r.wheel_sector), n);
    // At rest the wheel stands at a multiple of its 90-degree sectors.
    EXPECT_EQ(tx::wheel_mode(90 * r.wheel_sector), n);
  }
  EXPECT_EQ(*sectors.begin(), 0);
  EXPECT_EQ(*sectors.rbegin(), tx::kModeCount - 1);
}

TEST(Modes, TheScorePageOpensOnTheTableTheResultsGoTo) {
  std::set<int> shown_tables;
  for (int n = 0; n < tx::kModeCount; ++n) {
    const tx::ModeRow& r = mode_row(n);
    const tx::ModeRow& shown = mode_row(double(int(r.scores_shown)));
    EXPECT_EQ(shown.score_table, r.score_table) << n;
    EXPECT_EQ(shown.scores_shown, shown.mode) << "a shown table belongs to the mode shown";
    shown_tables.insert(shown.score_table);
  }
  // The score page's three table buttons.
  EXPECT_EQ(shown_tables, (std::set<int>{0, 1, 2}));
}

TEST(Modes, ExtraDataReadsAsEachModeCountsIt) {
  struct Case {
    Mode mode;
    double data;
    std::string want;
  } cases[] = {
      {Mode::arcade, 7, "7"},           {Mode::time_attack, 75.9, "01:15"}, {Mode::time_attack, 3600, "60:00"},
      {Mode::time_attack, 0, "00:00"}, {Mode::classic, 12, "12"},          {Mode::zen, 12, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tx::format_extra_data(double(int(c.mode)), c.data), c.want) << int(c.mode) << " " << c.data;
}

}  // namespace
