// Render tests of the engine renderer on the headless software target: images, shapes, text, canvases, capture.
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/gfx.h"

namespace {

namespace fs = std::filesystem;
using eng::Colour;
using eng::rgb;

constexpr const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Two 100 x 100 test images: all white, and white only on the left half (to see turns and flips).
constexpr const char* kWhiteSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
    "<rect width='100' height='100' fill='#ffffff'/></svg>";
constexpr const char* kHalfSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
    "<rect width='50' height='100' fill='#ffffff'/></svg>";

::testing::AssertionResult near(Colour got, Colour want, int tol = 3) {
  auto d = [](int a, int b) { return a > b ? a - b : b - a; };
  if (d(got.r, want.r) <= tol && d(got.g, want.g) <= tol && d(got.b, want.b) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << eng::colour_hex(got) << ", want " << eng::colour_hex(want);
}

// A w x h canvas in colour a, its part right of x and below y in colour b.
int two_tone_canvas(eng::Gfx& g, int w, int h, Colour a, Colour b, int x, int y) {
  const int c = g.canvas_create(w, h);
  g.canvas_target(c);
  g.set_colour(a);
  g.rect(0, 0, w, h);
  g.set_colour(b);
  g.rect(x, y, w, h);
  g.canvas_reset_target();
  return c;
}

// Every case runs twice: with the engine's own pixel code and prepared copies, and through SDL's renderer (as a GPU).
class GfxTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam())
      setenv("ENGINE_GFX_DIRECT", "1", 1);
    else
      unsetenv("ENGINE_GFX_DIRECT");
    dir_ = fs::temp_directory_path() / ("gfx_test_" + std::to_string(::getpid()) + "_" +
                                        std::to_string(GetParam()));
    fs::create_directories(dir_);
    write("white.svg", kWhiteSvg);
    write("half.svg", kHalfSvg);
    ASSERT_TRUE(g_.init(true, 200, 200, 200, 200, "test"));
    g_.register_image(1, {(dir_ / "white.svg").string(), 100, 100, false});
    g_.register_image(2, {(dir_ / "half.svg").string(), 100, 100, false});
    g_.register_font(1, {kSans, 20});
    g_.set_font(1);
    g_.begin_frame(c_black_, true);
  }
  void TearDown() override {
    g_.shutdown();
    unsetenv("ENGINE_GFX_DIRECT");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
  Colour px(int x, int y) {
    Colour c{1, 2, 3};
    EXPECT_TRUE(g_.read_pixel(x, y, c)) << x << "," << y;
    return c;
  }

  const Colour c_black_ = eng::c_black;
  fs::path dir_;
  eng::Gfx g_;
};

TEST_P(GfxTest, HeadlessFrameClearsToTheBackgroundOrBlack) {
  EXPECT_TRUE(g_.headless());
  EXPECT_EQ(g_.view_width(), 200);
  EXPECT_TRUE(g_.screen_canvas_exists());
  g_.begin_frame(rgb(0x336699), true);
  EXPECT_TRUE(near(px(0, 0), rgb(0x336699), 0));
  EXPECT_TRUE(near(px(199, 199), rgb(0x336699), 0));
  g_.begin_frame(rgb(0x336699), false);
  EXPECT_TRUE(near(px(50, 50), eng::c_black, 0));
  Colour c;
  EXPECT_FALSE(g_.read_pixel(200, 0, c));
  EXPECT_FALSE(g_.read_pixel(-1, 0, c));

  g_.set_view_size(120, 80);
  g_.begin_frame(rgb(0x102030), true);
  EXPECT_TRUE(near(px(119, 79), rgb(0x102030), 0));
  EXPECT_FALSE(g_.read_pixel(120, 10, c));
}

TEST_P(GfxTest, ImageIsCentredTintedAndFaded) {
  struct Case {
    Colour tint;
    double alpha;
    Colour background, want;
  };
  const Case cases[] = {
      {rgb(0xFFFFFF), 1, rgb(0x000000), rgb(0xFFFFFF)},
      {rgb(0xC86432), 1, rgb(0x000000), rgb(0xC86432)},
      {rgb(0xFF0000), 0.5, rgb(0x0000FF), rgb(0x800080)},
      {rgb(0x00FF00), 0, rgb(0x202020), rgb(0x202020)},
  };
  for (const Case& c : cases) {
    g_.begin_frame(c.background, true);
    g_.image(1, 100, 100, 1, 1, 0, c.tint, c.alpha);
    EXPECT_TRUE(near(px(100, 100), c.want)) << eng::colour_hex(c.tint) << " alpha " << c.alpha;
    EXPECT_TRUE(near(px(53, 147), c.want));
    EXPECT_TRUE(near(px(47, 100), c.background, 0));  // 100 px wide, centred: x 50..150
    EXPECT_TRUE(near(px(100, 152), c.background, 0));
  }
  g_.begin_frame(c_black_, true);
  g_.image(1, 100, 100, 0.5, 0.5, 0, eng::c_white, 1);
  EXPECT_TRUE(near(px(122, 100), eng::c_white));
  EXPECT_TRUE(near(px(128, 100), c_black_, 0));
}

TEST_P(GfxTest, ImageTurnsCounterclockwiseAndFlipsOnNegativeScale) {
  // The half image is white on its left. Turned 90 degrees counterclockwise its left side points down.
  g_.image(2, 100, 100, 1, 1, 90, eng::c_white, 1);
  EXPECT_TRUE(near(px(100, 130), eng::c_white));
  EXPECT_TRUE(near(px(100, 70), c_black_));
  g_.begin_frame(c_black_, true);
  g_.image(2, 100, 100, -1, 1, 0, eng::c_white, 1);
  EXPECT_TRUE(near(px(130, 100), eng::c_white));
  EXPECT_TRUE(near(px(70, 100), c_black_));
  g_.begin_frame(c_black_, true);
  g_.image(2, 100, 100, 1, 1, 0, eng::c_white, 1);
  EXPECT_TRUE(near(px(70, 100), eng::c_white));
  EXPECT_TRUE(near(px(130, 100), c_black_));
}

// Level 0 takes the nearest texel, so the crisp half image stays black and white; level 1 blends its edges.
TEST_P(GfxTest, SmoothingBlendsScaledAndTurnedImagesOnlyWhenOn) {
  auto greys = [&](double angle) {
    g_.begin_frame(c_black_, true);
    g_.image(2, 100, 100, 1.37, 1.37, angle, eng::c_white, 1);
    std::vector<uint32_t> pic;
    EXPECT_TRUE(g_.read_picture(pic));
    int n = 0;
    for (uint32_t v : pic) n += (v & 0xFF) > 24 && (v & 0xFF) < 231;
    return n;
  };
  for (double angle : {0.0, 30.0}) {
    g_.set_smoothing(0);
    EXPECT_EQ(greys(angle), 0) << "angle " << angle;
    g_.set_smoothing(1);
    EXPECT_GT(greys(angle), 20) << "angle " << angle;
  }
}

TEST_P(GfxTest, ImagesAreRasterisedOncePerScaleBucket) {
  const struct {
    double scale;
    long long rasters;
  } steps[] = {{1, 1}, {1, 1}, {0.9, 1}, {0.6, 1}, {0.5, 2}, {0.4, 2}, {1.5, 3}, {2, 3}, {-1, 3}, {0.05, 4}};
  for (const auto& s : steps) {
    g_.image(1, 100, 100, s.scale, s.scale, 0, eng::c_white, 1);
    EXPECT_EQ(g_.image_rasters(), s.rasters) << "scale " << s.scale;
  }
  // A big scale is capped: the raster stays at most 2048 px on its longer side and is drawn scaled up.
  g_.image(1, 100, 100, 40, 40, 0, eng::c_white, 1);
  g_.image(1, 100, 100, 30, 30, 0, eng::c_white, 1);
  EXPECT_EQ(g_.image_rasters(), 5);
  EXPECT_TRUE(near(px(10, 10), eng::c_white));
}

TEST_P(GfxTest, MissingOrBrokenImageDrawsNothing) {
  write("broken.svg", "this is not an svg");
  g_.register_image(3, {(dir_ / "nothing_here.svg").string(), 100, 100, false});
  g_.register_image(4, {(dir_ / "broken.svg").string(), 100, 100, false});
  g_.register_image(5, {(dir_ / "nothing_here.png").string(), 0, 0, false});
  for (int id : {3, 4, 5, 99}) {
    g_.image(id, 100, 100, 1, 1, 0, eng::c_white, 1);
    g_.image(id, 100, 100, 1, 1, 0, eng::c_white, 1);
  }
  EXPECT_TRUE(near(px(100, 100), c_black_, 0));
  EXPECT_EQ(g_.image_desc(99), nullptr);
  ASSERT_NE(g_.image_desc(3), nullptr);
  EXPECT_EQ(g_.image_desc(3)->width, 100);
}

TEST_P(GfxTest, RectanglesBlendAndCoverTheirSpan) {
  g_.begin_frame(rgb(0x0000FF), true);
  g_.set_colour(rgb(0xFF0000));
  g_.set_alpha(0.5);
  g_.rect(10, 10, 20, 20);
  EXPECT_TRUE(near(px(10, 10), rgb(0x800080)));
  EXPECT_TRUE(near(px(19, 19), rgb(0x800080)));
  EXPECT_TRUE(near(px(20, 15), rgb(0x0000FF), 0));
  EXPECT_TRUE(near(px(15, 9), rgb(0x0000FF), 0));
  g_.rect(15, 15, 30, 30);  // the overlap blends twice
  EXPECT_TRUE(near(px(17, 17), rgb(0xBF0040)));
  g_.set_alpha(1);
  g_.rect(60, 60, 50, 50);  // corners in either order
  EXPECT_TRUE(near(px(55, 55), rgb(0xFF0000)));

  g_.begin_frame(c_black_, true);
  g_.set_colour(eng::c_white);
  g_.rect(100, 100, 150, 150, true);
  EXPECT_TRUE(near(px(100, 120), eng::c_white, 0));
  EXPECT_TRUE(near(px(120, 120), c_black_, 0));
  g_.round_rect(10, 10, 60, 60, 20);
  EXPECT_TRUE(near(px(35, 35), eng::c_white, 0));
  EXPECT_TRUE(near(px(11, 11), c_black_, 0));  // the corner is cut away
  EXPECT_TRUE(near(px(35, 11), eng::c_white, 0));
}

TEST_P(GfxTest, FansAndCirclesCoverTheirArea) {
  g_.set_colour(eng::c_white);
  g_.circle(100, 100, 50);
  for (auto [x, y] : {std::pair{100, 100}, {147, 100}, {53, 100}, {100, 53}, {100, 147}, {133, 133}})
    EXPECT_TRUE(near(px(x, y), eng::c_white, 0)) << x << "," << y;
  for (auto [x, y] : {std::pair{152, 100}, {100, 48}, {138, 138}, {62, 62}})
    EXPECT_TRUE(near(px(x, y), c_black_, 0)) << x << "," << y;

  g_.begin_frame(c_black_, true);
  const float fan[] = {10, 10, 110, 10, 110, 110, 10, 110};
  g_.triangle_fan(fan, 4);
  EXPECT_TRUE(near(px(12, 105), eng::c_white, 0));
  EXPECT_TRUE(near(px(105, 12), eng::c_white, 0));
  EXPECT_TRUE(near(px(112, 50), c_black_, 0));

  g_.begin_frame(c_black_, true);
  g_.circle(100, 100, 50, true);
  EXPECT_TRUE(near(px(100, 100), c_black_, 0));
  const float strip[] = {20, 180, 180, 180};
  g_.line_strip(strip, 2);
  EXPECT_TRUE(near(px(100, 180), eng::c_white, 0));
  g_.line(20, 190, 180, 190);
  EXPECT_TRUE(near(px(50, 190), eng::c_white, 0));
}

TEST_P(GfxTest, RepeatedTextIsRenderedOnceAndTheCacheIsBounded) {
  g_.set_colour(eng::c_white);
  for (int i = 0; i < 10; ++i) g_.text(10, 10, "Hello");
  EXPECT_EQ(g_.text_renders(), 1);
  for (int i = 0; i < 10; ++i) g_.text(10, 10, std::string("Hel") + "lo");  // same text, another buffer
  EXPECT_EQ(g_.text_renders(), 1);
  g_.set_colour(rgb(0xFF0000));  // colour and alignment are applied when drawing, not baked in
  g_.set_halign(eng::HAlign::Center);
  g_.text(100, 10, "Hello", 2, 2, 40);
  EXPECT_EQ(g_.text_renders(), 1);
  g_.text(10, 10, "Hello", 1, 1, -1, 50);  // a wrap width is another layout
  EXPECT_EQ(g_.text_renders(), 2);
  for (int i = 0; i < 10; ++i) {
    EXPECT_GT(g_.text_width("Hello world"), 0);
    EXPECT_GT(g_.text_height("Hello world"), 0);
  }
  EXPECT_EQ(g_.text_renders(), 2);
  EXPECT_EQ(g_.text_draws(), 22);

  for (int i = 0; i < 2000; ++i) g_.text(10, 10, std::to_string(i));
  const long long after = g_.text_renders();
  g_.text(10, 10, "1999");
  EXPECT_EQ(g_.text_renders(), after);
  g_.text(10, 10, "Hello");  // long since evicted
  EXPECT_EQ(g_.text_renders(), after + 1);
}

TEST_P(GfxTest, HashBreaksLinesAndEscapedHashStays) {
  const double one = g_.text_height("Ag");
  ASSERT_GT(one, 10);
  EXPECT_DOUBLE_EQ(g_.text_height("Ag#Ag"), 2 * one);
  EXPECT_DOUBLE_EQ(g_.text_height("A##B"), 3 * one);
  EXPECT_DOUBLE_EQ(g_.text_height("A\\#B"), one);
  EXPECT_GT(g_.text_width("A\\#B"), g_.text_width("AB"));
  // The escape's backslash is not drawn.
  EXPECT_NEAR(g_.text_width("A\\#B"), g_.text_width("A") + g_.text_width("\\#") + g_.text_width("B"), 2);
  EXPECT_LT(g_.text_width("\\#"), g_.text_width("\\\\#"));
  EXPECT_DOUBLE_EQ(g_.text_width("Wide wide#x"), g_.text_width("Wide wide"));
  EXPECT_DOUBLE_EQ(g_.text_height("Ag#Ag", 30), 60);

  const double two_words = g_.text_width("aaa bbb");
  EXPECT_DOUBLE_EQ(g_.text_height("aaa bbb ccc", -1, two_words), 2 * one);
  EXPECT_DOUBLE_EQ(g_.text_width("aaa bbb ccc", -1, two_words), two_words);
  EXPECT_DOUBLE_EQ(g_.text_height("aaa bbb ccc", -1, 1), 3 * one);  // words wider than the width stay whole

  g_.set_colour(eng::c_white);
  g_.text(10, 10, "A\\#B");
  g_.text(10, 60, "A#B");
  EXPECT_EQ(g_.text_renders(), 2);
}

TEST_P(GfxTest, AlignmentPlacesLinesAndBlocks) {
  const char* block = "\xE2\x96\x88";  // U+2588 FULL BLOCK
  g_.register_font(2, {kSans, 40});
  g_.set_font(2);
  g_.set_colour(eng::c_white);
  const double w = g_.text_width(block);
  ASSERT_GT(w, 10);
  struct Case {
    eng::HAlign h;
    eng::VAlign v;
    int lit_x, dark_x, lit_y, dark_y;  // offsets from (100, 100) that must be lit / stay dark
  };
  const int q = int(w / 2) - 3;
  const Case cases[] = {
      {eng::HAlign::Left, eng::VAlign::Top, +3, -3, +20, -3},
      {eng::HAlign::Right, eng::VAlign::Bottom, -3, +3, -15, +3},
      {eng::HAlign::Center, eng::VAlign::Middle, -q, int(w / 2) + 3, 0, 0},
  };
  for (const Case& c : cases) {
    g_.begin_frame(c_black_, true);
    g_.set_halign(c.h);
    g_.set_valign(c.v);
    g_.text(100, 100, block);
    EXPECT_TRUE(near(px(100 + c.lit_x, 100 + c.lit_y), eng::c_white, 40)) << int(c.h) << int(c.v);
    EXPECT_TRUE(near(px(100 + c.dark_x, 100 + c.lit_y), c_black_, 40)) << int(c.h) << int(c.v);
    if (c.dark_y) {
      EXPECT_TRUE(near(px(100 + c.lit_x, 100 + c.dark_y), c_black_, 40));
    }
  }
  // Per-line alignment: right-aligned lines of different length all end at x.
  g_.begin_frame(c_black_, true);
  g_.set_halign(eng::HAlign::Right);
  g_.set_valign(eng::VAlign::Top);
  g_.text(150, 20, std::string(block) + "#" + block + block);
  EXPECT_TRUE(near(px(147, 40), eng::c_white, 40));
  EXPECT_TRUE(near(px(150 - int(w) - 3, 40), c_black_, 40));  // first line: one block
  const int second = 20 + int(g_.text_height(block)) + 20;
  EXPECT_TRUE(near(px(150 - int(w) - 3, second), eng::c_white, 40));  // second line: two blocks
}

TEST_P(GfxTest, MissingFontFileFallsBackToASystemFace) {
  g_.register_font(7, {"/nonexistent/font.ttf", 20});
  g_.register_font(8, {"", 20});
  for (int id : {7, 8, 12345}) {
    g_.set_font(id);
    EXPECT_GT(g_.text_width("Hello"), 0) << id;
  }
  g_.set_font(7);
  g_.set_colour(eng::c_white);
  g_.set_halign(eng::HAlign::Left);
  g_.text(10, 10, "\xE2\x96\x88\xE2\x96\x88");
  EXPECT_TRUE(near(px(14, 22), eng::c_white, 60));
}

TEST_P(GfxTest, CanvasesCanBeLostButSnapshotsStay) {
  const int c = g_.canvas_create(64, 32);
  ASSERT_GE(c, 0);
  EXPECT_TRUE(g_.canvas_exists(c));
  g_.begin_frame(rgb(0xFF0000), true);
  g_.canvas_draw(c, 0, 0);
  EXPECT_TRUE(near(px(10, 10), rgb(0xFF0000), 0));  // a new canvas is transparent

  g_.canvas_target(c);
  g_.set_colour(rgb(0x00FF00));
  g_.rect(0, 0, 32, 32);
  g_.canvas_reset_target();
  EXPECT_TRUE(near(px(10, 10), rgb(0xFF0000), 0));  // drawing went to the canvas, not the screen
  g_.canvas_draw(c, 100, 100);
  EXPECT_TRUE(near(px(110, 110), rgb(0x00FF00)));
  EXPECT_TRUE(near(px(140, 110), rgb(0xFF0000)));
  g_.canvas_draw(c, 100, 50, 1, 1, 90);  // turned about its top-left corner: now above it
  EXPECT_TRUE(near(px(110, 40), rgb(0x00FF00)));
  g_.canvas_draw_part(c, 16, 0, 32, 32, 0, 150);
  EXPECT_TRUE(near(px(5, 160), rgb(0x00FF00)));
  EXPECT_TRUE(near(px(20, 160), rgb(0xFF0000)));

  const int snap = g_.snapshot_image(100, 100, 50, 50);
  ASSERT_GE(snap, 0);
  EXPECT_EQ(g_.image_desc(snap), nullptr);
  g_.canvas_target(c);
  g_.lose_canvases();
  EXPECT_FALSE(g_.canvas_exists(c));
  g_.set_colour(rgb(0x0000FF));
  g_.rect(0, 0, 5, 5);  // a lost target sends drawing back to the screen
  EXPECT_TRUE(near(px(2, 2), rgb(0x0000FF), 0));
  g_.canvas_draw(c, 0, 0);
  g_.canvas_target(c);
  g_.canvas_free(c);

  g_.begin_frame(c_black_, true);
  g_.snapshot_draw(snap, 0, 0, 1);
  EXPECT_TRUE(near(px(5, 5), rgb(0x00FF00)));
  EXPECT_TRUE(near(px(45, 5), rgb(0xFF0000)));
  g_.snapshot_free(snap);
  g_.begin_frame(c_black_, true);
  g_.snapshot_draw(snap, 0, 0, 1);
  EXPECT_TRUE(near(px(5, 5), c_black_, 0));

  const int c2 = g_.canvas_create(64, 32);
  EXPECT_NE(c2, c);  // ids are never reused, so a stale id does not reach a new canvas
  g_.canvas_target(c2);
  g_.set_colour(rgb(0x00FF00));
  g_.rect(0, 0, 64, 32);
  g_.canvas_free(c2);
  EXPECT_FALSE(g_.canvas_exists(c2));
  const int c3 = g_.canvas_create(64, 32);  // a recycled texture comes back cleared
  g_.canvas_draw(c3, 0, 0);
  EXPECT_TRUE(near(px(10, 10), c_black_, 0));
}

TEST_P(GfxTest, SaveScreenWritesAReadablePng) {
  g_.begin_frame(rgb(0x204060), true);
  g_.set_colour(rgb(0xFFFF00));
  g_.rect(50, 50, 100, 100);
  const std::string file = (dir_ / "shot.png").string();
  ASSERT_TRUE(g_.save_screen(file, 40, 40, 100, 100));
  SDL_Surface* s = IMG_Load(file.c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->w, 100);
  EXPECT_EQ(s->h, 100);
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  ASSERT_NE(rgba, nullptr);
  auto at = [&](int x, int y) {
    Uint32 v = static_cast<Uint32*>(rgba->pixels)[y * rgba->pitch / 4 + x];
    return Colour{Uint8(v >> 16), Uint8(v >> 8), Uint8(v)};
  };
  EXPECT_TRUE(near(at(5, 5), rgb(0x204060), 0));
  EXPECT_TRUE(near(at(20, 20), rgb(0xFFFF00), 0));
  SDL_FreeSurface(rgba);
  SDL_FreeSurface(s);

  // A rectangle reaching past the view is cut to it; one wholly outside fails.
  ASSERT_TRUE(g_.save_screen(file, 150, 150, 100, 100));
  s = IMG_Load(file.c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->w, 50);
  SDL_FreeSurface(s);
  EXPECT_FALSE(g_.save_screen(file, 300, 300, 10, 10));
  EXPECT_FALSE(g_.save_screen((dir_ / "no_such_dir" / "x.png").string(), 0, 0, 10, 10));
}

TEST_P(GfxTest, WithoutTheScreenCanvasSnapshotsFailButHeadlessCaptureWorks) {
  g_.set_screen_canvas_enabled(false);
  EXPECT_FALSE(g_.screen_canvas_exists());
  g_.begin_frame(rgb(0x112233), true);
  EXPECT_EQ(g_.snapshot_image(0, 0, 10, 10), -1);
  // Headless the picture is in memory either way, so screenshots of the mobile paths still work.
  EXPECT_TRUE(g_.save_screen((dir_ / "off.png").string(), 0, 0, 10, 10));
  EXPECT_TRUE(near(px(5, 5), rgb(0x112233), 0));
  g_.set_screen_canvas_enabled(true);
  EXPECT_TRUE(g_.screen_canvas_exists());
  EXPECT_GE(g_.snapshot_image(0, 0, 10, 10), 0);
}

// Without a GPU a frame is drawn again only where it differs from the one before. Whatever changes, and however, the
// picture must be the one drawing everything at once gives: a second renderer, read as soon as each frame begins
// (which makes it draw as it goes), is compared with it.
TEST_P(GfxTest, DrawingOnlyTheDamageGivesTheWholePicture) {
  eng::Gfx whole;
  ASSERT_TRUE(whole.init(true, 200, 200, 200, 200, "whole"));
  eng::Gfx* both[2] = {&g_, &whole};
  int keep[2] = {-1, -1};
  for (eng::Gfx* g : both) {
    g->register_image(1, {(dir_ / "white.svg").string(), 100, 100, false});
    g->register_image(2, {(dir_ / "half.svg").string(), 100, 100, false});
    g->register_font(1, {kSans, 20});
    g->set_font(1);
  }
  auto draw = [&](eng::Gfx& g, int& kept, int k) {
    g.begin_frame(k >= 6 ? rgb(0x102030) : rgb(0x203040), true);
    Colour ignored;
    if (&g == &whole) g.read_pixel(0, 0, ignored);
    g.image(1, 50 + std::min(k, 4) * 7, 60, 0.4, 0.4, 0, rgb(0x80C0FF), 1);  // moves, then rests
    // Far too big to keep, mirrored, its lower edge over the top of the screen: moves, then rests, then turns.
    g.image(2, 30 + std::min(k, 3) * 6, -230, -5.5, 5.5, k >= 7 ? 10 : 0, rgb(0xFFA0A0), 0.6);
    g.image(2, 150, 50, 0.5, 0.5, k >= 3 ? 90 : 0, eng::c_white, 0.7);
    g.set_colour(k >= 8 ? rgb(0x00FF00) : rgb(0xFF8000));
    g.set_alpha(0.5);
    g.rect(20, 120, 90, 180);
    g.set_alpha(1);
    // A clock's sector: grows every frame.
    float fan[2 * 40];
    fan[0] = 150;
    fan[1] = 150;
    for (int i = 1; i < 40; ++i) {
      const double a = (i - 1) * (0.3 + 0.15 * k) / 38;
      fan[2 * i] = float(150 + 35 * std::sin(a));
      fan[2 * i + 1] = float(150 - 35 * std::cos(a));
    }
    g.triangle_fan(fan, 40);
    // A kept canvas, painted again now and then, drawn plainly and turned.
    if (kept < 0) kept = g.canvas_create(40, 30);
    if (k == 0 || k == 5) {
      g.canvas_target(kept);
      g.canvas_clear(eng::c_white, 0);
      g.set_colour(k == 0 ? rgb(0xFF00FF) : rgb(0x00FFFF));
      g.circle(20, 15, 12);
      g.canvas_reset_target();
    }
    g.canvas_draw(kept, 100, 100);
    g.canvas_draw(kept, 60, 40, 1, 1, 30, 0.8);
    // A canvas drawn, then painted over and drawn again in the same frame: the first copy keeps its first picture.
    const int t = g.canvas_create(20, 20);
    g.canvas_target(t);
    g.set_colour(rgb(0xFF0000));
    g.rect(0, 0, 20, 20);
    g.canvas_reset_target();
    g.canvas_draw(t, 5 + k, 185);
    g.canvas_target(t);
    g.set_colour(rgb(0x0000FF));
    g.rect(0, 0, 10, 20);
    g.canvas_reset_target();
    g.canvas_draw(t, 40, 185);
    g.canvas_free(t);
    // The same with only a part of it shown first: what is kept of the first picture is that part.
    const int u = two_tone_canvas(g, 30, 30, rgb(0xFFFF00), rgb(0x00FF00), 15, 10);
    g.canvas_draw_part(u, 12, 8, 14, 16, 70 + k, 160);
    g.canvas_target(u);
    g.canvas_clear(rgb(0x0000FF), 1);
    g.canvas_reset_target();
    g.canvas_draw_part(u, 0, 0, 10, 10, 100, 160);
    g.canvas_free(u);
    g.set_colour(eng::c_white);
    g.text(10, 10, k >= 3 ? "later" : "early");
    const float strip[6] = {10, 100, 60 + float(k % 2) * 5, 110, 90, 95};
    g.line_strip(strip, 3);
    if (k == 9) {  // read mid-frame, as the cross-fade does; the frame goes on
      const int snap = g.snapshot_image(0, 0, 50, 50);
      g.snapshot_draw(snap, 120, 0, 0.5);
      g.snapshot_free(snap);
    }
    g.end_frame();
  };
  std::vector<uint32_t> a, b;
  for (int k = 0; k < 12; ++k) {
    whole.redraw_all();
    for (int i = 0; i < 2; ++i) draw(*both[i], keep[i], k);
    ASSERT_TRUE(g_.read_picture(a));
    ASSERT_TRUE(whole.read_picture(b));
    ASSERT_EQ(a.size(), b.size());
    size_t first = 0;
    while (first < a.size() && a[first] == b[first]) ++first;
    EXPECT_EQ(first, a.size()) << "frame " << k << ": first difference at (" << first % 200 << ", " << first / 200
                               << ")";
  }
}

TEST_P(GfxTest, AnImageFarBiggerThanTheScreenShowsWhereItLandsEveryFrame) {
  // Too big to keep, such an image is resampled anew where it lands in each frame; a frame that draws it again at
  // the same place, in another colour, still shows the change. Mirrored, its white half lies right of its centre.
  for (int k = 0; k < 6; ++k) {
    const Colour tint = k % 2 ? rgb(0x20C040) : rgb(0xC04020);
    const int cx = 100 + (k / 2) * 10;
    g_.begin_frame(c_black_, true);
    g_.image(2, cx, 100, -6, 6, 0, tint, 1);
    g_.end_frame();
    EXPECT_TRUE(near(px(cx + 4, 100), tint)) << "frame " << k;
    EXPECT_TRUE(near(px(cx - 4, 100), c_black_, 0)) << "frame " << k;
  }
}

TEST_P(GfxTest, ACanvasFlippedAnotherWayEachFrameShowsEachFlip) {
  // Flipped another way than the frame before, a canvas is resampled for that frame alone, and the copy let go
  // after it; the next one may well get its address, at the same place and size, and still counts as changed.
  const int c = two_tone_canvas(g_, 40, 30, rgb(0xFF0000), rgb(0x0000FF), 20, 0);
  for (int k = 0; k < 6; ++k) {
    g_.begin_frame(c_black_, true);
    g_.canvas_draw(c, 50, 50, k % 2 ? 1 : -1, k % 2 ? -1 : 1);
    g_.end_frame();
    EXPECT_TRUE(near(px(55, 65), k % 2 ? rgb(0xFF0000) : rgb(0x0000FF))) << "frame " << k;
  }
}

}  // namespace

TEST_P(GfxTest, WhatIsKeptStaysWithinTheBudgetTheLeastRecentlyUsedGoingFirst) {
  // Six images of 40 KB a raster each, and a budget that holds five such rasters (fewer with their copies).
  for (int id = 10; id < 16; ++id) g_.register_image(id, {(dir_ / "white.svg").string(), 100, 100, false});
  const size_t budget = 200000;
  g_.set_render_budget(budget);
  for (int id = 10; id < 16; ++id) g_.image(id, 50, 50, 1, 1, 0, eng::c_white, 1);
  EXPECT_GT(g_.kept_bytes(), budget) << "what a frame draws from stays until it is over";
  g_.end_frame();
  g_.begin_frame(c_black_, true);
  EXPECT_LE(g_.kept_bytes(), budget);
  const long long rasters = g_.image_rasters();
  g_.image(15, 50, 50, 1, 1, 0, eng::c_white, 1);
  EXPECT_EQ(g_.image_rasters(), rasters) << "the last drawn is still kept";
  g_.image(10, 150, 150, 1, 1, 0, eng::c_white, 1);
  EXPECT_EQ(g_.image_rasters(), rasters + 1) << "the first drawn went first";
  g_.end_frame();
  EXPECT_TRUE(near(px(50, 50), eng::c_white));
  EXPECT_TRUE(near(px(150, 150), eng::c_white)) << "a picture given back is made again, the same";
}

TEST_P(GfxTest, OverTheBudgetACanvasIsLostOnlyWhenThisFrameHasNotUsedIt) {
  g_.set_render_budget(100000);
  const int old_canvas = g_.canvas_create(100, 100);  // 40 KB
  g_.end_frame();
  g_.begin_frame(c_black_, true);
  const int big = g_.canvas_create(150, 150);  // 90 KB more: the one left from the frame before goes
  EXPECT_FALSE(g_.canvas_exists(old_canvas));
  EXPECT_TRUE(g_.canvas_exists(big));

  const int asked = g_.canvas_create(100, 100);
  g_.end_frame();
  g_.begin_frame(c_black_, true);
  ASSERT_TRUE(g_.canvas_exists(asked));  // asked for in this frame: its owner is about to draw it
  const int second = g_.canvas_create(150, 150);
  EXPECT_TRUE(g_.canvas_exists(asked));
  EXPECT_TRUE(g_.canvas_exists(second));
  g_.end_frame();
  g_.begin_frame(c_black_, true);
  EXPECT_LE(g_.kept_bytes(), size_t(100000)) << "the next frame gives back what this one passed the budget by";
  const int snap = g_.snapshot_image(0, 0, 100, 100);
  EXPECT_GE(g_.kept_bytes(), size_t(40000)) << "snapshots count in";
  g_.snapshot_free(snap);
}

INSTANTIATE_TEST_SUITE_P(Paths, GfxTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Direct" : "Prepared"; });

namespace {

// The window path on SDL's dummy video driver (set for every test): a real window and renderer, no display.
TEST(GfxWindow, ScreenCanvasIsScaledOverTheWindowAndCanBeSwitchedOff) {
  eng::Gfx g;
  if (!g.init(false, 100, 150, 200, 300, "gfx window test")) GTEST_SKIP() << "no video driver: " << SDL_GetError();
  EXPECT_FALSE(g.headless());
  EXPECT_EQ(g.window_width(), 200);
  EXPECT_EQ(g.view_height(), 150);
  g.begin_frame(rgb(0x204060), true);
  g.set_colour(rgb(0xFF0000));
  g.rect(0, 0, 50, 50);
  Colour c;
  ASSERT_TRUE(g.read_pixel(10, 10, c));
  EXPECT_TRUE(near(c, rgb(0xFF0000), 0));
  g.end_frame();
  // On the dummy driver the window is a surface in memory: the picture, drawn at twice the view, lands on it 1:1.
  SDL_Window* win = nullptr;
  for (Uint32 id = 1; id < 64 && !win; ++id) {
    SDL_Window* w = SDL_GetWindowFromID(id);
    if (w && std::string(SDL_GetWindowTitle(w)) == "gfx window test") win = w;
  }
  ASSERT_NE(win, nullptr);
  if (SDL_Surface* ws = SDL_GetWindowSurface(win)) {
    SDL_LockSurface(ws);
    auto at = [&](int x, int y) {
      Uint32 v = 0;
      SDL_memcpy(&v, static_cast<Uint8*>(ws->pixels) + y * ws->pitch + x * ws->format->BytesPerPixel,
                 ws->format->BytesPerPixel);
      Colour out;
      SDL_GetRGB(v, ws->format, &out.r, &out.g, &out.b);
      return out;
    };
    EXPECT_TRUE(near(at(90, 90), rgb(0xFF0000), 8));   // view (45, 45)
    EXPECT_TRUE(near(at(110, 110), rgb(0x204060), 8));  // view (55, 55)
    EXPECT_TRUE(near(at(195, 295), rgb(0x204060), 8));
    // Drawn at the window's own pixels, not resampled: the square's edge is sharp, no pixel blends across it.
    for (int i : {30, 99}) {
      EXPECT_TRUE(near(at(99, i), rgb(0xFF0000), 0)) << i;
      EXPECT_TRUE(near(at(100, i), rgb(0x204060), 0)) << i;
      EXPECT_TRUE(near(at(i, 99), rgb(0xFF0000), 0)) << i;
      EXPECT_TRUE(near(at(i, 100), rgb(0x204060), 0)) << i;
    }
    SDL_UnlockSurface(ws);
  }
  ASSERT_TRUE(g.read_pixel(60, 60, c));  // the picture last drawn stays readable after it is shown
  EXPECT_TRUE(near(c, rgb(0x204060), 0));
  const std::string file = (fs::temp_directory_path() / ("gfx_window_" + std::to_string(::getpid()) + ".png")).string();
  EXPECT_TRUE(g.save_screen(file, 0, 0, 100, 150));
  const int snap = g.snapshot_image(0, 0, 100, 150);
  EXPECT_GE(snap, 0);

  g.set_screen_canvas_enabled(false);
  EXPECT_FALSE(g.screen_canvas_exists());
  g.begin_frame(rgb(0x204060), true);
  g.rect(0, 0, 50, 50);
  g.image(1, 50, 50, 1, 1, 0, eng::c_white, 1);
  g.snapshot_draw(snap, 0, 0, 0.5);
  g.end_frame();
  EXPECT_FALSE(g.save_screen(file, 0, 0, 100, 150));
  EXPECT_EQ(g.snapshot_image(0, 0, 10, 10), -1);
  EXPECT_FALSE(g.read_pixel(10, 10, c));

  g.set_screen_canvas_enabled(true);
  g.set_view_size(150, 100);
  g.begin_frame(rgb(0x00FF00), true);
  ASSERT_TRUE(g.read_pixel(140, 90, c));
  EXPECT_TRUE(near(c, rgb(0x00FF00), 0));
  g.end_frame();
  std::remove(file.c_str());
}

// Only what changed is shown again; the window must still hold the whole picture, scaled, without seams.
TEST(GfxWindow, FramesAfterTheFirstShowOnlyTheirChangesAndTheWindowStaysWhole) {
  eng::Gfx g;
  if (!g.init(false, 100, 150, 200, 300, "gfx damage test")) GTEST_SKIP() << "no video driver: " << SDL_GetError();
  SDL_Window* win = nullptr;
  for (Uint32 id = 1; id < 64 && !win; ++id) {
    SDL_Window* w = SDL_GetWindowFromID(id);
    if (w && std::string(SDL_GetWindowTitle(w)) == "gfx damage test") win = w;
  }
  ASSERT_NE(win, nullptr);
  auto shown = [&](int x, int y) {
    SDL_Surface* ws = SDL_GetWindowSurface(win);
    Colour out{1, 2, 3};
    if (!ws) return out;
    Uint32 v = 0;
    SDL_memcpy(&v, static_cast<Uint8*>(ws->pixels) + y * ws->pitch + x * ws->format->BytesPerPixel,
               ws->format->BytesPerPixel);
    SDL_GetRGB(v, ws->format, &out.r, &out.g, &out.b);
    return out;
  };
  auto frame = [&](double box_x) {
    g.begin_frame(rgb(0x204060), true);
    g.set_colour(rgb(0xFF0000));
    g.rect(box_x, 10, box_x + 20, 30);
    g.set_colour(rgb(0x00FF00));
    g.rect(60, 100, 90, 140);  // never moves
    g.end_frame();
  };
  frame(10);
  EXPECT_TRUE(near(shown(40, 40), rgb(0xFF0000), 8));
  frame(50);  // the red box moves right: its old place shows the ground again, its new one the box
  EXPECT_TRUE(near(shown(40, 40), rgb(0x204060), 8));
  EXPECT_TRUE(near(shown(120, 40), rgb(0xFF0000), 8));
  EXPECT_TRUE(near(shown(150, 240), rgb(0x00FF00), 8));  // untouched, still there
  frame(50);  // nothing changes: nothing is shown again, and the window keeps its picture
  EXPECT_TRUE(near(shown(120, 40), rgb(0xFF0000), 8));
  EXPECT_TRUE(near(shown(150, 240), rgb(0x00FF00), 8));
  // Every window pixel equals what a whole redraw shows.
  std::vector<Colour> after_damage;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 200; ++x) after_damage.push_back(shown(x, y));
  g.redraw_all();
  frame(50);
  size_t differing = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 200; ++x) differing += !(shown(x, y) == after_damage[size_t(y) * 200 + size_t(x)]);
  EXPECT_EQ(differing, 0u);
}

}  // namespace
