// The operator's maker file and the message answer built from it.
#include <gtest/gtest.h>

#include "maker_file.h"

namespace {

using namespace tollix_server;

// Checks how the operator's settings are read and used: parse_maker_file turns "key = value" lines
// into a MakerInfo and adds a warning for each line it cannot use, and message_answer joins the
// message fields with bars.
TEST(MakerFile, ReadsEveryKeyAndIgnoresCommentsAndSections) {
  std::vector<std::string> warnings;
  // The text opens with a UTF-8 byte order mark, which must be dropped for the first line to count
  // as a comment, and mixes both kinds of line end.
  const MakerInfo info = parse_maker_file(
      "\xEF\xBB\xBF# news for players\r\n"
      "[vorn]\r\n"
      "message_number = 3\r\n"
      "times_to_show=2\n"
      "; another comment\n"
      "text_spanish =  hola, jugadores  \n"
      "text_other = hello#players | again\n"
      "games_ios = 7\n"
      "games_android = 9\n",
      warnings);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(info.message_number, 3);
  EXPECT_EQ(info.times_to_show, 2);
  EXPECT_EQ(info.text_spanish, "hola, jugadores");
  EXPECT_EQ(info.text_other, "hello#players  again") << "\"|\" would split the game's fields";
  EXPECT_EQ(info.games_ios, 7);
  EXPECT_EQ(info.games_android, 9);
  EXPECT_EQ(message_answer(info), "0|3|2|hola, jugadores|hello#players  again|");
}

TEST(MakerFile, BadLinesKeepTheDefaultsAndAreReported) {
  std::vector<std::string> warnings;
  const MakerInfo info = parse_maker_file(
      "message_number = three\n"
      "games_ios = -2\n"
      "colour = red\n"
      "just text\n"
      "message_number = -1\n",
      warnings);
  // A word for a number, a negative count, an unknown key and a line without "=" give the four
  // warnings.
  EXPECT_EQ(warnings.size(), 4u);
  EXPECT_EQ(info.message_number, -1) << "a later good line still counts";
  EXPECT_EQ(info.games_ios, 5);
  EXPECT_EQ(info.games_android, 5);
}

TEST(MakerFile, DefaultsShowNothingAndCountFive) {
  const MakerInfo info;
  EXPECT_EQ(message_answer(info), "0|0|0|||");
  MakerSource missing("");
  EXPECT_EQ(missing.current().games_android, 5);
}

}  // namespace
