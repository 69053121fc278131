// Grid serialisation and the driver's script format: outside text read back exactly or refused safely.
#include <gtest/gtest.h>

#include "engine/core/grid.h"
#include "engine/core/script.h"

namespace {

// Checks that grids and driver scripts survive a trip through text, and that malformed text is
// turned away without side effects. The grid tests write cells with set, pass serialise output to
// deserialise and compare exact values. The script tests work in two stages: parse_script turns
// text into numbered lines and reports those it cannot read, then check_script judges whether the
// parsed verbs and arguments can be carried out.
TEST(Grid, SerialisationReadsTextsWholeAndFractionalNumbersBackExactly) {
  eng::Grid g(3, 2);
  g.set(0, 0, std::string("VORN games"));
  g.set(1, 0, 120.0);
  g.set(2, 0, 65.43210987654321);
  // The explicit length 11 is needed because a plain C string would end at the embedded zero and
  // drop the final e.
  g.set(0, 1, std::string("a;b:c|d#\n\0e", 11));
  g.set(1, 1, -1.0);
  // In doubles this sum is 0.30000000000000004, not 0.3, so rounding to a few digits on the way
  // out would show.
  g.set(2, 1, 0.1 + 0.2);
  eng::Grid back;
  ASSERT_TRUE(back.deserialise(g.serialise()));
  ASSERT_EQ(back.width(), 3);
  ASSERT_EQ(back.height(), 2);
  EXPECT_EQ(back.text(0, 0), "VORN games");
  EXPECT_EQ(back.real(1, 0), 120.0);
  EXPECT_EQ(back.real(2, 0), 65.43210987654321);
  EXPECT_EQ(back.text(0, 1), std::string("a;b:c|d#\n\0e", 11));
  EXPECT_EQ(back.real(2, 1), 0.1 + 0.2);
}

TEST(Grid, TextsThatAreNotGridsLeaveTheGridUnchanged) {
  eng::Grid g(1, 1);
  g.set(0, 0, 7.0);
  // The same grid goes through each refusal, so a size or cell written before the error was
  // noticed could show in the checks after the loop. In s5:ab; the length promises more characters
  // than follow, and the 2 by 2 text has one cell where four are due.
  for (const char* bad : {"", "G1;", "G1;1;1;", "G1;1;1;n;", "G1;1;1;s5:ab;", "G1;2;2;n1;", "G1;1;1;n1;x",
                          "G1;99999999;99999999;", "G1;-1;1;", "garbage", "G1;1;1;nnan;", "G1;1;1;s-1:;"})
    EXPECT_FALSE(g.deserialise(bad)) << bad;
  EXPECT_EQ(g.width(), 1);
  EXPECT_EQ(g.real(0, 0), 7.0);
}

TEST(Grid, SortRowsIsStableAndOutOfRangeReadsAreZero) {
  eng::Grid g(2, 4);
  const double scores[] = {30, 10, 30, 20};
  for (int r = 0; r < 4; ++r) {
    g.set(0, r, std::string(1, char('a' + r)));
    g.set(1, r, scores[r]);
  }
  g.sort_rows(1, false);
  // Descending scores are a30, c30, d20, b10; a stays ahead of c because equal keys keep their
  // earlier order.
  EXPECT_EQ(g.text(0, 0) + g.text(0, 1) + g.text(0, 2) + g.text(0, 3), "acdb");
  // Sorting that result upwards gives b10, d20, a30, c30, so c comes last only if the tie is again
  // left alone.
  g.sort_rows(1, true);
  EXPECT_EQ(g.text(0, 0) + g.text(0, 3), "bc");
  EXPECT_EQ(g.real(5, 5), 0);
  EXPECT_EQ(g.real(0, 0), 0);  // a text cell reads as 0
}

TEST(Script, LinesAbsoluteAndRelativeWithQuotedTextAndTargets) {
  std::vector<eng::ScriptError> errors;
  auto lines = eng::parse_script(
      "# comment\n10 tap 320 480\n+5 text \"hello world\"\n\n+2 tap @token[my_number=10,selected=0]\nbad\n"
      "x tap 1 2\n40 KEY back\r\n",
      &errors);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].frame, 10);
  // Relative frames add to the previous line: 10 + 5 = 15, then 15 + 2 = 17.
  EXPECT_EQ(lines[1].frame, 15);
  EXPECT_EQ(lines[1].args, std::vector<std::string>{"hello world"});
  EXPECT_EQ(lines[2].frame, 17);
  EXPECT_EQ(lines[3].verb, "key");
  EXPECT_EQ(lines[3].args, std::vector<std::string>{"back"});
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].line_no, 6);
  EXPECT_EQ(errors[1].line_no, 7);
  eng::Target t;
  ASSERT_TRUE(eng::parse_target(lines[2].args[0], t));
  EXPECT_EQ(t.kind, "token");
  ASSERT_EQ(t.fields.size(), 2u);
  EXPECT_EQ(t.fields[1].first, "selected");
  EXPECT_FALSE(eng::parse_target("@", t));
  EXPECT_FALSE(eng::parse_target("@k[a]", t));
  EXPECT_FALSE(eng::parse_target("@k[a=1", t));
}

TEST(Script, LinesTheDriverCannotCarryOutAreNamedWithTheirReason) {
  const struct {
    const char* text;
    const char* reason;  // empty: the line is fine
  } cases[] = {
      {"1 key back", ""},
      {"1 keyup escape", ""},
      {"1 key Escape", "unknown key name 'Escape' (names are lower case)"},
      {"1 keydown tab", ""},
      {"1 key shift+tab", ""},
      {"1 keydown tabulator", "unknown key name 'tabulator' (names are lower case)"},
      {"1 pad start", ""},
      {"1 pad x", "'pad' needs a button: a, b, start, dpad_up, dpad_down, dpad_left or dpad_right"},
      {"1 focus off", ""},
      {"1 focus", "'focus' needs on or off"},
      {"1 resize 800 600", ""},
      {"1 resize 800", "'resize' needs W H"},
      {"1 window_screenshot w.png", ""},
      {"1 key", "'key' needs a key name"},
      {"1 jump 3", "unknown verb 'jump'"},
      {"1 tap 10 20", ""},
      {"1 tap @token[my_number=3]", ""},
      {"1 tap 10", "'tap' needs X Y or @KIND[field=value]"},
      {"1 press ten 20", "'press' needs X Y or @KIND[field=value]"},
      {"1 tap @token[my_number]", "bad target '@token[my_number]'"},
      {"1 tap 1 2 3", "'tap' takes at most 2 arguments"},
      {"1 wheel -2", ""},
      {"1 wheel down", "'wheel' takes a number, not 'down'"},
      {"1 rotate", ""},
      {"1 background maybe", "'background' needs on or off"},
      {"1 network", "'network' needs on or off"},
      {"1 screenshot a.png b.png", "'screenshot' takes at most 1 argument"},
      {"1 quit now", "'quit' takes no arguments"},
  };
  for (const auto& c : cases) {
    const auto lines = eng::parse_script(c.text);
    ASSERT_EQ(lines.size(), 1u) << c.text;
    const auto errors = eng::check_script(lines);
    if (*c.reason == 0) {
      EXPECT_TRUE(errors.empty()) << c.text << ": " << (errors.empty() ? "" : errors[0].reason);
    } else {
      ASSERT_EQ(errors.size(), 1u) << c.text;
      EXPECT_EQ(errors[0].reason, c.reason) << c.text;
      EXPECT_EQ(errors[0].line_no, 1);
    }
  }
  // Key names are case-sensitive although verbs are not; line_no counts the comment and the blank
  // line, which puts the faulty key on 4.
  const auto errors = eng::check_script(eng::parse_script("# keys\n10 key back\n\n+5 key Back\n"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].line_no, 4);
}

TEST(Script, UnterminatedQuoteAndHugeNumbersDoNotReadPastTheEnd) {
  auto lines = eng::parse_script("1 text \"abc\n99999999999999999999 tap 1 2\n+1 tap");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].args[0], "abc");
  // The huge number does not fit in 64 bits and its line is dropped, so +1 counts from frame 1 and
  // gives 2.
  EXPECT_EQ(lines[1].frame, 2);
  EXPECT_TRUE(lines[1].args.empty());
}

}  // namespace
