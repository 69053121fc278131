// Start-up in the headless runtime: the first start's settings, version check, inventory, catalogue and views.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <fstream>

#include "engine/render/gfx.h"
#include "engine/storage/storage.h"
#include "base/assets.h"
#include "base/display.h"
#include "support/game_harness.h"

namespace {

using tx_test::GameHarness;

// Starts the game in the headless runtime and checks what a start reads, writes and logs. Tests
// that need earlier state put settings.ini or inventory.json into a temporary directory before the
// harness is built on it and start() is called. Results are read from the files on disk, the
// game's globals, the log, and the view and window sizes. The last test is apart from the rest: it
// runs the built program as a process of its own and reads the files its output went to.
bool has(const std::string& text, const std::string& line) { return text.find(line) != std::string::npos; }

TEST(Startup, FirstStartWritesTheOwnedKeysAndAFreshInventory) {
  GameHarness h;
  h.start();
  h.run(3);
  EXPECT_EQ(h.w().scene_name(), "rm_splash");
  const std::string s = h.settings_text();
  // Each entry is searched for as a substring of the whole text, so order and section are not
  // checked. A failure prints the key and the full file.
  for (const char* k : {"version=1", "pallette=0", "token=4", "music=0.7", "sfx=0.7", "value=11", "game_mode=3",
                        "loads=1", "games_played=0", "max_level=0"})
    EXPECT_TRUE(has(s, k)) << k << " in\n" << s;
  eng::NumberMap inv;
  // Loaded from disk again, so this proves that the inventory was saved and not only set up in
  // memory.
  ASSERT_TRUE(eng::map_load(h.dir + "/inventory.json", inv));
  EXPECT_EQ(inv["rated"], 0);
  EXPECT_EQ(inv["version"], 1);
  EXPECT_TRUE(h.w().log().contains("88 messages loaded."));
  EXPECT_EQ(h.g().times_loaded, 1);
  EXPECT_EQ(h.w().gfx().smoothing(), 1) << "images are filtered from the start";
}

TEST(Startup, AnotherVersionLosesTheWholeFileAndLoadsCount) {
  std::string dir = tx_test::make_temp_dir("ver");
  // Had anything of this file been kept, the palette would be 2 and the count 42 (41 plus this
  // start). The expected 0 and 1 show that both sections are dropped, not just the settings.
  ASSERT_TRUE(eng::atomic_write(dir + "/settings.ini", "[SETTINGS]\nversion=2\npallette=2\n[STATS]\nloads=41\n"));
  {
    GameHarness h({}, dir);
    // Keeps the directory when this harness goes out of scope, because the second one must start
    // on the files the first has written.
    h.keep = true;
    h.start();
    EXPECT_EQ(h.g().pallette, 0);
    EXPECT_EQ(h.g().times_loaded, 1);
  }
  {
    GameHarness h({}, dir);  // same version now: the count goes on
    h.start();
    EXPECT_EQ(h.g().times_loaded, 2);
  }
}

TEST(Startup, InventoryOfAnotherVersionOrUnreadableIsReplaced) {
  // Three ways to lose the file: readable but of version 2, not JSON at all, and empty. The first
  // stores rated as 1, so an inventory wrongly kept would show up as 1 instead of 0.
  for (const char* content : {"{\"rated\": 1, \"version\": 2}", "garbage{{{", ""}) {
    std::string dir = tx_test::make_temp_dir("inv");
    ASSERT_TRUE(eng::atomic_write(dir + "/inventory.json", content));
    GameHarness h({}, dir);
    h.start();
    EXPECT_EQ(h.g().inventory["rated"], 0) << content;
    EXPECT_EQ(h.g().inventory["version"], 1) << content;
  }
}

TEST(Startup, AStoredTokenLookThatIsNoTokenImageFallsBackToTheDefault) {
  // Stored 4 gives the same look as the fallback, so `said` is what tells an accepted value from a
  // replaced one. 1.5 lies between two valid looks and must be refused, not rounded.
  const struct {
    const char* stored;
    double look;
    bool said;
  } cases[] = {{"7", tx::swf_token, true},    {"0", tx::swf_token, true},  {"-1", tx::swf_token, true},
               {"1.5", tx::swf_token, true},  {"1", tx::swf_circle, false}, {"2", tx::swf_square, false},
               {"4", tx::swf_token, false}};
  for (const auto& c : cases) {
    std::string dir = tx_test::make_temp_dir("look");
    // The version line has to match the game's, or the whole file would be dropped and the token
    // never judged.
    ASSERT_TRUE(eng::atomic_write(dir + "/settings.ini", std::string("[SETTINGS]\nversion=1\ntoken=") + c.stored + "\n"));
    GameHarness h({}, dir);
    h.start();
    EXPECT_EQ(h.g().token_spr, c.look) << c.stored;
    EXPECT_EQ(h.w().log().contains("Unknown token look " + std::string(c.stored) + "; using the default look."), c.said)
        << c.stored;
  }
}

TEST(Startup, ViewsFitTheDisplayAsTheTableLists) {
  // The view keeps the display's shape on phones and tablets: 1080 / 1920 * 1138 = 640.125, and
  // 1920 / 1080 * 640 = 1137.78. There the window is the whole display. The desktop view stays 640
  // by 960 and only its window shrinks: on a display 768 high it is 668 high, and 668 * 640 / 960
  // gives 445 wide.
  struct Case {
    const char* os;
    int dw, dh;
    double vw, vh;
    int win_w, win_h;
    double token;
  } cases[] = {
      {"android", 1080, 1920, 640.13, 1138, 1080, 1920, 100},
      {"android", 1920, 1080, 1137.78, 640, 1920, 1080, 119},
      {"ios", 1536, 2048, 720, 960, 1536, 2048, 100},
      {"ios", 2048, 1536, 960, 720, 2048, 1536, 100},
      {"android", 720, 1800, 560, 1400, 720, 1800, 100},
      {"android", 1800, 720, 1400, 560, 1800, 720, 148},
      {"desktop", 1920, 1080, 640, 960, 640, 960, 100},
      {"desktop", 1366, 768, 640, 960, 445, 668, 100},
  };
  for (const auto& c : cases) {
    eng::Options o;
    o.os = c.os;
    o.display_w = c.dw;
    o.display_h = c.dh;
    GameHarness h(o);
    h.start();
    const eng::View& v = h.w().view;
    // The table holds sizes rounded to two decimals, hence the tolerance; window and token sizes
    // are compared exactly.
    EXPECT_NEAR(v.w, c.vw, 0.01) << c.os << " " << c.dw << "x" << c.dh;
    EXPECT_NEAR(v.h, c.vh, 0.01) << c.os << " " << c.dw << "x" << c.dh;
    EXPECT_EQ(h.w().gfx().window_width(), c.win_w);
    EXPECT_EQ(h.w().gfx().window_height(), c.win_h);
    EXPECT_EQ(h.g().token_size, c.token) << c.os << " " << c.dw << "x" << c.dh;
  }
}

TEST(Startup, SpaceTurnsTheDesktopViewAndRRestartsTheProgram) {
  GameHarness h;
  h.start();
  h.run(5);
  h.key(eng::Key::Space);
  h.run(1);
  EXPECT_EQ(h.w().view.w, 960);
  EXPECT_EQ(h.w().view.h, 640);
  EXPECT_EQ(tx::orientation_code(h.w()), 0);
  h.key(eng::Key::Space);
  h.run(1);
  EXPECT_EQ(h.w().view.w, 640);
  // No run() follows this key: the restart must be done when key() returns, with the game back in
  // its first scene and a second load counted.
  h.key(eng::Key::R);
  EXPECT_EQ(h.w().scene_name(), "rm_init");
  EXPECT_EQ(h.g().times_loaded, 2);
}

}  // namespace

namespace {

std::string file_text(const std::string& path) {
  std::string s;
  eng::read_file(path, s);
  return s;
}

// A game built without a leaderboard address, as the README builds it: the tables are off from the start (no
// retries every few seconds) and the terminal stays quiet unless --verbose asks for the debug lines.
TEST(Startup, WithoutALeaderboardAddressTheTablesAreOffAndTheTerminalQuiet) {
  for (const bool verbose : {false, true}) {
    const std::string dir = tx_test::make_temp_dir("quiet");
    // The two output streams go to separate files beside the game's own debug.log, so the
    // terminal's share can be told from the log's. The frame limit ends the run, which lets
    // std::system return.
    const std::string command = std::string(TOLLIX_BIN) + " --headless --seed 1 --frames 700 --storage " + dir +
                                (verbose ? " --verbose" : "") + " > " + dir + "/out.txt 2> " + dir + "/err.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string err = file_text(dir + "/err.txt"), log = file_text(dir + "/debug.log");
    EXPECT_NE(log.find("No leaderboard address: online tables off."), std::string::npos) << verbose;
    // A check for absence also passes when the text no longer matches what the game would log, so
    // change these strings together with the messages.
    EXPECT_EQ(log.find("Error retrieving leaderboards data"), std::string::npos) << verbose;
    EXPECT_EQ(log.find("Retreiving leaderboards data"), std::string::npos) << verbose;
    if (verbose) EXPECT_NE(err.find("No leaderboard address: online tables off."), std::string::npos);
    else EXPECT_EQ(err, "");
    // No harness owns this directory, so it is removed here. A failed ASSERT returns earlier and
    // leaves it, with its logs, for inspection.
    std::filesystem::remove_all(dir);
  }
}

}  // namespace
