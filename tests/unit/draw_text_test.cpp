// Tests of the drawing and text helpers: disc sectors, panels, shadowed and outlined text, wrapping, padding.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/gfx.h"
#include "kit/draw_primitives.h"
#include "kit/text_utils.h"
#include "base/globals.h"

namespace {

using eng::Colour;
using eng::rgb;

constexpr const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kMono = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";
constexpr const char* kBlock = "\xE2\x96\x88";  // U+2588 FULL BLOCK: a glyph that fills its cell
constexpr double kPi = 3.14159265358979323846;

bool have_file(const char* f) {
  struct stat st;
  return stat(f, &st) == 0;
}

int diff(Colour a, Colour b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

class Headless : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_.init(true, 200, 200, 200, 200, "test"));
    g_.register_font(1, {kSans, 40});
    g_.register_font(2, {kMono, 20});
    g_.set_font(1);
    g_.begin_frame(eng::c_black, true);
  }
  Colour px(int x, int y) {
    Colour c{1, 2, 3};
    EXPECT_TRUE(g_.read_pixel(x, y, c));
    return c;
  }
  // The pixel at distance r and angle a (degrees counterclockwise) from (100, 100).
  Colour polar(double r, double a) {
    double t = a * kPi / 180;
    return px(int(std::lround(100 + r * std::cos(t))), int(std::lround(100 - r * std::sin(t))));
  }
  eng::Gfx g_;
};

// ---- partial discs ----

TEST_F(Headless, CirclePartCoversExactlyItsSweep) {
  struct Case {
    double sweep, start;
    std::vector<double> lit, dark;  // probe angles, 60 px out on a disc of 80
  };
  const Case cases[] = {
      {360, 0, {10, 100, 190, 280}, {}},
      {450, 37, {10, 100, 190, 280}, {}},
      {0, 0, {}, {10, 100, 190, 280}},
      {-360, 0, {}, {10, 100, 190, 280}},
      {90, 0, {5, 45, 85}, {95, 180, 270, 355}},
      {-90, 0, {-5, -45, -85}, {5, 95, 180}},
      {-450, 0, {-5, -45, -85}, {5, 95, 180}},
      {180, 90, {95, 180, 265}, {85, 0, 275}},
      {90.9, 0, {45, 88}, {93, 120}},  // fractions of a degree are dropped
      // The clock ring at a = 45: sweep 360 - 2a from a - 90 leaves the bottom quarter, symmetric about it.
      {270, -45, {-40, 90, 220}, {-50, 260, 280, 230}},
  };
  g_.set_colour(eng::c_white);
  for (const Case& c : cases) {
    g_.begin_frame(eng::c_black, true);
    tx::draw_circle_part(g_, 100, 100, 80, c.sweep, c.start, false);
    for (double a : c.lit) EXPECT_EQ(diff(polar(60, a), eng::c_white), 0) << c.sweep << " from " << c.start << " at " << a;
    for (double a : c.dark) EXPECT_EQ(diff(polar(60, a), eng::c_black), 0) << c.sweep << " from " << c.start << " at " << a;
  }
}

TEST_F(Headless, FiveSectorsTileTheDiscWithoutGapOrOverlap) {
  // At half opacity a gap shows black and an overlap shows a brighter grey.
  g_.set_colour(eng::c_white);
  g_.set_alpha(0.5);
  for (int i = 0; i < 5; ++i) tx::draw_circle_part(g_, 100, 100, 80, 72, 72 * i, false);
  const Colour half = px(100, 60);
  EXPECT_NEAR(half.r, 128, 2);
  int bad = 0;
  for (int y = 22; y < 178; ++y)
    for (int x = 22; x < 178; ++x) {
      double dx = x + 0.5 - 100, dy = y + 0.5 - 100;
      if (dx * dx + dy * dy > 77.0 * 77.0) continue;
      if (diff(px(x, y), half) > 1) ++bad;
    }
  EXPECT_EQ(bad, 0);
}

TEST_F(Headless, CirclePartOutlineIsAnOpenArc) {
  g_.set_colour(eng::c_white);
  tx::draw_circle_part(g_, 100, 100, 80, 90, 0, true);
  EXPECT_EQ(diff(polar(40, 45), eng::c_black), 0);  // not filled
  EXPECT_EQ(diff(polar(40, 0), eng::c_black), 0);   // no spoke back to the centre
  int lit = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) lit += diff(px(100 + 57 + dx, 100 - 57 + dy), eng::c_white) < 60;
  EXPECT_GT(lit, 0);  // the rim at 45 degrees
  EXPECT_EQ(diff(polar(80, 225), eng::c_black), 0);
}

// ---- panels ----

TEST_F(Headless, FrameDrawsItsTitleBandOnlyWhenTallEnoughAndDistinct) {
  const Colour body = rgb(0x808080), title = rgb(0xE65F2B);
  struct Case {
    double height;
    Colour title;
    bool band;
  } cases[] = {{99, title, false}, {100, title, true}, {180, title, true}, {180, body, false}};
  for (const Case& c : cases) {
    g_.begin_frame(eng::c_black, true);
    tx::draw_frame(g_, 10, 10, 150, c.height, c.title, body);
    EXPECT_EQ(diff(px(20, 20), c.band ? title : body), 0) << c.height;
    EXPECT_EQ(diff(px(20, 88), body), 0) << c.height;  // below the 76-px band
    EXPECT_EQ(diff(px(20, 10 + int(c.height) - 1), body), 0);
    EXPECT_EQ(diff(px(20, 10 + int(c.height) + 1), eng::c_black), 0);
  }
}

TEST_F(Headless, FrameFadesTheBodyByAlphaButTheBandOnlyByTheMultiplier) {
  tx::draw_frame(g_, 0, 0, 200, 200, rgb(0xFF0000), rgb(0xFFFFFF), 0.5, 1);
  EXPECT_LE(diff(px(100, 30), rgb(0xFF0000)), 1);  // band opaque
  EXPECT_LE(diff(px(100, 150), rgb(0x808080)), 1);  // body at half
  EXPECT_DOUBLE_EQ(g_.alpha(), 1);
  EXPECT_EQ(g_.colour(), rgb(0xFF0000));

  g_.begin_frame(eng::c_black, true);
  tx::draw_frame(g_, 0, 0, 200, 200, rgb(0xFF0000), rgb(0xFFFFFF), 0.5, 0.5);
  EXPECT_LE(diff(px(100, 30), rgb(0xA02020)), 1);  // half red over the quarter-white body
  EXPECT_LE(diff(px(100, 150), rgb(0x404040)), 1);
  EXPECT_DOUBLE_EQ(g_.alpha(), 1);

  tx::Globals globals;
  globals.c_scoreboard_b = rgb(0x00FF00);
  g_.begin_frame(eng::c_black, true);
  tx::draw_frame(g_, 0, 0, 200, 200, globals);
  EXPECT_EQ(diff(px(100, 30), rgb(0x00FF00)), 0);
  EXPECT_EQ(diff(px(100, 150), rgb(0x808080)), 0);
}

// ---- shadowed and outlined text ----

TEST_F(Headless, TextShadowDrawsOneCopyPerStepWhileBothAxesDiffer) {
  struct Case {
    double dx, dy;
    int copies;
  } cases[] = {{3, 3, 3}, {2, 2, 2}, {1, 1, 1}, {3, 1, 1}, {1, 3, 1}, {0, 3, 0}, {3, 0, 0}, {-2, -2, 2}, {-3, 2, 2}};
  for (const Case& c : cases) {
    const long long before = g_.text_draws();
    tx::draw_text_shadow(g_, 50, 50, "Hi", c.dx, c.dy);
    EXPECT_EQ(g_.text_draws() - before, c.copies + 1) << c.dx << "," << c.dy;
  }
  const long long before = g_.text_draws();
  tx::draw_text_shadow(g_, 50, 50, "Hi");
  EXPECT_EQ(g_.text_draws() - before, 4);  // default offsets 3, 3
  EXPECT_EQ(g_.colour(), eng::c_white);
}

TEST_F(Headless, TextShadowCopiesSitAtTheOffsets) {
  g_.set_halign(eng::HAlign::Left);
  g_.set_valign(eng::VAlign::Top);
  const double w = g_.text_width(kBlock);
  ASSERT_GT(w, 10);
  // Offsets (3, 1): one red copy 3 px right and 1 down, under the green face.
  tx::draw_text_shadow(g_, 50, 50, kBlock, 3, 1, rgb(0x00FF00), rgb(0xFF0000));
  const int right = 50 + int(w);
  EXPECT_LE(diff(px(right + 1, 70), rgb(0xFF0000)), 40);
  EXPECT_LE(diff(px(right - 3, 70), rgb(0x00FF00)), 40);
  EXPECT_LE(diff(px(right + 5, 70), eng::c_black), 40);
  EXPECT_EQ(g_.colour(), rgb(0x00FF00));

  g_.begin_frame(eng::c_black, true);
  tx::draw_text_shadow(g_, 50, 50, 7.0, 3, 3, eng::c_white, rgb(0xFF0000));  // a number is drawn as its digits
  EXPECT_EQ(g_.text_renders(), 2);
  g_.text(50, 50, "7");
  EXPECT_EQ(g_.text_renders(), 2);
}

TEST_F(Headless, OutlineColourFollowsTheTextBrightness) {
  struct Case {
    Colour text, outline;
  } cases[] = {{rgb(0x7F7F7F), eng::c_white}, {rgb(0x808080), eng::c_black}, {rgb(0x0000FF), eng::c_black},
               {rgb(0x000000), eng::c_white}, {rgb(0x7F007F), eng::c_white}, {rgb(0xFFFF00), eng::c_black}};
  for (const Case& c : cases) EXPECT_EQ(tx::outline_colour(c.text), c.outline) << eng::colour_hex(c.text);

  // Drawn: the pixel just left of the glyph (its edge is at 60.3) shows the outline, over a mid-grey background.
  g_.set_halign(eng::HAlign::Left);
  for (const Case& c : {cases[0], cases[1]}) {
    g_.begin_frame(rgb(0x406040), true);
    g_.set_valign(eng::VAlign::Top);
    const long long before = g_.text_draws();
    tx::draw_text_outline(g_, 60, 60, kBlock, c.text);
    EXPECT_EQ(g_.text_draws() - before, 9);
    EXPECT_LE(diff(px(59, 80), c.outline), 40) << eng::colour_hex(c.text);
    EXPECT_LE(diff(px(64, 80), c.text), 40);
    EXPECT_LE(diff(px(55, 80), rgb(0x406040)), 40);
    EXPECT_EQ(g_.colour(), c.text);
    EXPECT_EQ(g_.valign(), eng::VAlign::Middle);
  }
}

TEST_F(Headless, OutlineSpacingAddsTheTextHeightToTheExtra) {
  g_.set_halign(eng::HAlign::Left);
  g_.set_valign(eng::VAlign::Top);
  const std::string two = std::string(kBlock) + "#" + kBlock;
  const double line = g_.text_height(kBlock);
  // Spacing = 15 + the height of the whole (two-line) text: the second line starts 2 lines + 15 px down.
  tx::draw_text_outline(g_, 20, 5, two, rgb(0xFFFFFF), -1, 15.0);
  const int second_top = 5 + int(2 * line + 15);
  EXPECT_LE(diff(px(25, second_top + 10), eng::c_white), 40);
  EXPECT_LE(diff(px(25, int(5 + line + 8)), eng::c_black), 40);  // where the font's own spacing would put it
}

// ---- sizes ----

TEST(FontsRegisteredLater, RegisterAtTheFirstTextAndYieldToALaterRegistration) {
  eng::Gfx g;
  ASSERT_TRUE(g.init(true, 200, 200, 200, 200, "test"));
  int runs = 0;
  g.register_fonts_later([&] {
    ++runs;
    g.register_font(1, {kSans, 40});
  });
  g.set_font(1);
  g.begin_frame(eng::c_black, true);
  g.end_frame();
  EXPECT_EQ(runs, 0) << "a frame without text needs no fonts";
  const double w40 = g.text_width("Tollix");
  EXPECT_EQ(runs, 1);
  EXPECT_DOUBLE_EQ(g.text_width("Tollix"), w40);
  EXPECT_EQ(runs, 1);
  g.register_fonts_later([&] {
    ++runs;
    g.register_font(1, {kSans, 10});
  });
  g.register_font(1, {kSans, 80});
  EXPECT_EQ(runs, 2);
  EXPECT_GT(g.text_width("Tollix"), 1.5 * w40) << "the registration after the registrar wins";
}

TEST(NextPowerOf2, Table) {
  const std::pair<double, double> cases[] = {{0, 1},   {1, 1},   {2, 2},      {3, 4},       {4, 4},
                                             {5, 8},   {1025, 2048}, {1024, 1024}, {-5, 8}, {0.5, 1}, {100.5, 128}};
  for (auto [n, want] : cases) EXPECT_EQ(tx::next_power_of_2(n), want) << n;
}

// ---- text utilities ----

TEST(StringLpad, Table) {
  struct Case {
    std::string value;
    int length;
    std::string pad, want;
  } cases[] = {
      {"7", 2, "0", "07"},       {"123", 2, "0", "12"},     {"5", 6, "ab", "ababa5"}, {"5", 4, "xy", "xyx5"},
      {"42", 2, "0", "42"},      {"", 3, "-", "---"},       {"abc", 0, "0", ""},      {"7", -1, "0", ""},
      {"\xC3\xA9", 3, "0", "00\xC3\xA9"},          // characters, not bytes
      {"5", 4, "\xC3\xA9x", "\xC3\xA9x\xC3\xA9" "5"},  // a pad of multi-byte characters is cut by characters
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "0", "\xC3\xA9\xC3\xA9"},
  };
  for (const Case& c : cases) EXPECT_EQ(tx::string_lpad(c.value, c.length, c.pad), c.want) << c.value << " " << c.length;
  EXPECT_EQ(tx::string_lpad(7.0, 2, "0"), "07");
  EXPECT_EQ(tx::string_lpad(123.0, 2, "0"), "12");
  EXPECT_EQ(tx::string_lpad(5.0, 2, "0"), "05");
  EXPECT_EQ(tx::string_lpad(2.5, 6, "0"), "002.50");
  EXPECT_EQ(tx::string_lpad(0.0, 6, "0"), "000000");
  EXPECT_EQ(tx::string_lpad(-0.0, 2, "0"), "00");
  EXPECT_EQ(tx::string_lpad(1234567.0, 7, "0"), "1234567");
}

TEST(TextboxValueToScreen, EscapesEveryHash) {
  const std::pair<std::string, std::string> cases[] = {
      {"ab#cd", "ab\\#cd"}, {"abc", "abc"}, {"", ""}, {"##", "\\#\\#"}, {"#", "\\#"}};
  for (const auto& [in, want] : cases) EXPECT_EQ(tx::textbox_value_to_screen(in), want) << in;
}

class Wrap : public Headless {
 protected:
  void SetUp() override {
    if (!have_file(kMono)) GTEST_SKIP() << "no monospaced font";
    Headless::SetUp();
    g_.set_font(2);
    cw_ = g_.text_width("a");
    ASSERT_GT(cw_, 3);
    ASSERT_DOUBLE_EQ(g_.text_width("abcdefghij"), 10 * cw_);  // truly monospaced at this size
  }
  // Widths in characters of a 10-px-per-character face, scaled to this one.
  std::string wrap(const std::string& s, double chars) { return tx::string_width_wrap(g_, s, chars * cw_); }
  double cw_ = 0;
};

TEST_F(Wrap, GreedyLinesBreakOnlyAtSpaces) {
  struct Case {
    std::string in;
    double chars;
    std::string want;
  } cases[] = {
      {"one two three four five six seven eight nine ten", 9, "one two#three#four five#six seven#eight#nine ten"},
      {"aa verylongword bb cc", 5, "aa#verylongword#bb cc"},
      {"verylongword aa", 5, "verylongword#aa"},  // a first word wider than the width stays at the start
      {"short text", 20, "short text"},
      {"exactly ten", 11, "exactly ten"},
      {"", 5, ""},
      {"nospacesatallhere", 5, "nospacesatallhere"},
      // A break already in the text starts a line of its own; no space before it is taken back.
      {"aaaa bbbb#cc dd ee", 5, "aaaa#bbbb#cc dd#ee"},
      {"aa bb#cc dd", 5, "aa bb#cc dd"},
      {"a\\#b c\\#d", 4, "a\\#b#c\\#d"},  // a literal "#" is a character, not a break
  };
  for (const Case& c : cases) EXPECT_EQ(wrap(c.in, c.chars), c.want) << c.in;
}

TEST_F(Wrap, EveryLineFitsUnlessItIsOneWordAndNoLetterChanges) {
  const std::string text =
      "the quick brown fox jumps over the lazy dog while an extraordinarily long word waits at the end";
  for (double chars : {4.0, 7.0, 12.0, 30.0}) {
    const std::string out = wrap(text, chars);
    ASSERT_EQ(out.size(), text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      if (out[i] != text[i]) {
        EXPECT_TRUE(text[i] == ' ' && out[i] == '#') << i;
      }
    }
    size_t start = 0;
    while (start <= out.size()) {
      size_t end = out.find('#', start);
      if (end == std::string::npos) end = out.size();
      const std::string line = out.substr(start, end - start);
      if (line.find(' ') != std::string::npos) {
        EXPECT_LE(g_.text_width(line), chars * cw_) << line;
      }
      // Greedy: the next word would not have fit on this line.
      if (end < out.size()) {
        size_t next_end = out.find_first_of(" #", end + 1);
        if (next_end == std::string::npos) next_end = out.size();
        std::string longer = out.substr(start, next_end - start);
        longer[end - start] = ' ';
        EXPECT_GT(g_.text_width(longer), chars * cw_) << line;
      }
      start = end + 1;
    }
  }
}

TEST_F(Wrap, RepeatedWrapsRenderNothingAndReuseTheOutput) {
  std::string out;
  tx::string_width_wrap(g_, "one two three four five six", 9 * cw_, out);
  const long long renders = g_.text_renders();
  for (int i = 0; i < 5; ++i) tx::string_width_wrap(g_, "one two three four five six", 9 * cw_, out);
  EXPECT_EQ(out, "one two#three#four five#six");
  EXPECT_EQ(g_.text_renders(), renders);
}

}  // namespace
