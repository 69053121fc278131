// A script file replayed through the test support drives the game as the headless driver does with the same file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/menu_pages.h"
#include "support/game_harness.h"

namespace {

using tx_test::GameHarness;

// Keeps the order and the repeats of the dump, so comparing two results checks how many instances
// of each kind there are and in which order.
std::vector<std::string> kinds(const nlohmann::json& dump) {
  std::vector<std::string> out;
  for (const auto& i : dump["instances"]) out.push_back(i["kind"].get<std::string>());
  return out;
}

TEST(ScriptReplay, TheSupportAndTheDriverEndInTheSameState) {
  const std::string script = std::string(TOLLIX_TESTS_DIR) + "/scenario/scripts/settings_page.txt";
  GameHarness h;
  h.start();
  ASSERT_TRUE(h.play_script(script));
  // Makes sure the script really reached the settings page. Otherwise two runs stuck at the same
  // early point would agree as well.
  EXPECT_EQ(h.g().current_menu, tx::kPageSettings);

  const std::string storage = tx_test::make_temp_dir("replay"), dump_file = storage + "/end.json";
  // The driver runs as a process of its own with its output thrown away, so the exit status and
  // the dump file are all it hands back.
  const std::string command = std::string(TOLLIX_BIN) + " --headless --seed 1 --storage " + storage + " --script " +
                              script + " --dump-state " + dump_file + " > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(dump_file);
  const nlohmann::json driver = nlohmann::json::parse(in, nullptr, false);
  // Parsing does not throw here but gives a discarded value, so the folder is removed before the
  // check can leave the test.
  std::filesystem::remove_all(storage);
  ASSERT_FALSE(driver.is_discarded());
  const nlohmann::json support = h.rt->dump();
  EXPECT_EQ(driver["frame"], support["frame"]);
  EXPECT_EQ(driver["scene"], support["scene"]);
  EXPECT_EQ(driver["globals"]["current_menu"], support["globals"]["current_menu"]);
  EXPECT_EQ(kinds(driver), kinds(support));
}

TEST(ScriptReplay, AFileWithALineThePlayerCannotCarryOutIsRefused) {
  GameHarness h;
  const std::string file = h.dir + "/bad.txt";
  // The unnamed stream closes at the end of this statement, so the text is on disk before it is
  // played. The first line is valid; the second alone must get the file refused.
  std::ofstream(file) << "10 tap @mb_settings\n20 jump 3\n";
  EXPECT_FALSE(h.play_script(file));
  EXPECT_FALSE(h.play_script(h.dir + "/missing.txt"));
}

}  // namespace
