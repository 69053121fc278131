// Start-up pieces that stand alone: the clamp, palettes, the catalogue reader, the settings store markers.
#include <gtest/gtest.h>

#include "engine/storage/storage.h"
#include "base/globals.h"
#include "base/limit_var.h"
#include "base/messages.h"
#include "base/palette.h"
#include "base/settings_store.h"
#include "support/game_harness.h"

namespace {

// Checks small start-up pieces by their exact results. The clamp, palette and catalogue tests call
// the functions directly on numbers, a globals object or parsed text, while the check of the
// shipped catalogues opens the real asset files. The store tests need a game harness, because
// settings and inventory pass through a world to files. They then read those files back, to tell
// what was saved from what is only held in memory.
TEST(LimitVar, UpperBoundIsTestedFirst) {
  // The last two cases cross the bounds, with hi 2 below lo 4. 5 gives 2 and is not then raised to
  // 4, and 1 gives 4 and is not cut back to 2, so just one bound is applied.
  struct Case {
    double v, hi, lo, want;
  } cases[] = {{5, 3, 0, 3}, {-1, 3, 0, 0}, {2, 3, 0, 2}, {5, 2, 4, 2}, {1, 2, 4, 4}};
  for (const auto& c : cases) EXPECT_EQ(tx::limit_var(c.v, c.hi, c.lo), c.want) << c.v << " " << c.hi << " " << c.lo;
}

TEST(Palettes, SetupColoursFillsTheTableAndIgnoresUnknownNumbers) {
  tx::Globals g;
  tx::setup_colours(g, 1);
  EXPECT_EQ(eng::colour_hex(g.c_background), "#F2E4DB");
  EXPECT_EQ(eng::colour_hex(g.c_row[4]), "#F47D63");
  tx::setup_colours(g, 2);
  EXPECT_EQ(eng::colour_hex(g.c_foreground), "#DEE4EF");
  EXPECT_EQ(eng::colour_hex(g.c_row[0]), "#F7FF79");
  tx::setup_colours(g, 7);  // changes nothing
  // This is the background palette 2 left behind: an unknown number neither clears the table nor
  // brings back palette 1's #F2E4DB.
  EXPECT_EQ(eng::colour_hex(g.c_background), "#181818");
  tx::setup_colours(g, 0);
  EXPECT_EQ(eng::colour_hex(g.c_scoreboard_b), "#E65F2B");
  EXPECT_EQ(eng::colour_hex(g.c_leaderboard_text), "#FFFFE6");
}

TEST(Catalogue, StopsAtTheFirstGapOrAtZ) {
  eng::IniFile ini;
  std::string text = "[messages]\n";
  // Writes 0 to 57, which is 58 messages. Number 58 is missing, so 59 is never reached.
  for (int i = 0; i <= 57; ++i) text += std::to_string(i) + "=text " + std::to_string(i) + "\n";
  text += "59=after the gap\n";
  ini.parse(text);
  EXPECT_EQ(tx::read_catalogue(ini).size(), 58u);
  // The Z ends the list and is not counted itself, so only message 0 remains.
  ini.parse("[messages]\n0=a\n1=Z\n2=c\n");
  EXPECT_EQ(tx::read_catalogue(ini).size(), 1u);
  // The same object is parsed again, so the empty result also needs the earlier [messages] section
  // to be gone.
  ini.parse("[other]\n0=a\n");
  EXPECT_TRUE(tx::read_catalogue(ini).empty());
  EXPECT_STREQ(tx::catalogue_file("de"), "english.ini");
  EXPECT_STREQ(tx::catalogue_file("es"), "spanish.ini");
  EXPECT_STREQ(tx::catalogue_file("fr"), "french.ini");
}

TEST(Catalogue, EveryShippedLanguageHasMessages0To87) {
  for (const char* f : {"english.ini", "spanish.ini", "french.ini"}) {
    eng::IniFile ini;
    ASSERT_TRUE(ini.open(std::string(TOLLIX_ASSET_DIR) + "/" + f));
    // An exact count catches both a gap, which would cut the list short, and an extra message in
    // one language.
    EXPECT_EQ(tx::read_catalogue(ini).size(), 88u) << f;
  }
}

// GoogleTest builds a new fixture for each test, so each one gets a harness of its own.
struct StoreTest : ::testing::Test {
  tx_test::GameHarness h;
};

TEST_F(StoreTest, LoadSettingWritesTheDefaultOfAnAbsentKeyAndTreatsMarkersAsAbsent) {
  eng::World& w = h.w();
  EXPECT_EQ(tx::load_setting(w, "SETTINGS", "value", 11.0), 11);
  EXPECT_NE(h.settings_text().find("value=11"), std::string::npos);
  tx::save_setting(w, "SETTINGS", "value", -99.0);  // the absence marker
  // The stored -99 must not come back as a value: the load returns its own default, 12.
  EXPECT_EQ(tx::load_setting(w, "SETTINGS", "value", 12.0), 12);
  EXPECT_EQ(tx::load_setting(w, "SETTINGS", "player_name", ""), "");
  EXPECT_NE(h.settings_text().find("player_name="), std::string::npos);
  tx::save_setting(w, "SETTINGS", "player_name", "INV");
  EXPECT_EQ(tx::load_setting(w, "SETTINGS", "player_name", "VORN games"), "VORN games");
  EXPECT_EQ(tx::save_setting(w, "STATS", "loads", 4.0), 4);
  EXPECT_EQ(tx::save_setting(w, "SETTINGS", "player_name", "Ana"), "Ana");
  EXPECT_EQ(tx::load_setting(w, "SETTINGS", "music", 0.3), 0.3);
  tx::save_setting(w, "SETTINGS", "music", 0.7);
  // Loading had stored 0.3 as the default. The saved 0.7 now wins, though the same default is
  // passed again.
  EXPECT_EQ(tx::load_setting(w, "SETTINGS", "music", 0.3), 0.7);
}

TEST_F(StoreTest, InventoryChangesReachTheFileOnlyThroughSave) {
  eng::World& w = h.w();
  tx::new_inventory(w, 1);
  tx::inventory_set(w, "rated", 1);
  eng::NumberMap m;
  // Reads the file itself, since asking the inventory would show the changed value in memory.
  ASSERT_TRUE(eng::map_load(w.storage_path("inventory.json"), m));
  EXPECT_EQ(m["rated"], 0);
  EXPECT_TRUE(tx::save_inventory(w));
  // The map still holds 0 from the first load, so the 1 has to come from the saved file.
  ASSERT_TRUE(eng::map_load(w.storage_path("inventory.json"), m));
  EXPECT_EQ(m["rated"], 1);
}

}  // namespace
