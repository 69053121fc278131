// The renderer at a pixel scale above 1: everything drawn at the device pixels it is shown at, with the game's
// view-pixel layout and measurements unchanged, and as crisp as at scale 1. Both ways of drawing: the engine's own
// pixel code, and through SDL's renderer (as a GPU).
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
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
constexpr const char* kDiscSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='60' height='60'>"
    "<circle cx='30' cy='30' r='28' fill='#ffffff'/></svg>";
constexpr uint32_t kGround = 0x204060, kInk = 0xFFFFFF;

class PixelScaleTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam())
      setenv("ENGINE_GFX_DIRECT", "1", 1);
    else
      unsetenv("ENGINE_GFX_DIRECT");
    dir_ = fs::temp_directory_path() / ("pixel_scale_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "disc.svg") << kDiscSvg;
  }
  void TearDown() override {
    unsetenv("ENGINE_GFX_DIRECT");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // A renderer at scale k with the disc and the font registered, in a frame begun on the ground colour.
  void start(eng::Gfx& g, double k) {
    ASSERT_TRUE(g.init(true, 200, 200, 200, 200, "test"));
    g.register_image(1, {(dir_ / "disc.svg").string(), 60, 60, true});
    g.register_font(1, {kSans, 20});
    g.set_font(1);
    g.set_smoothing(1);
    g.set_pixel_scale(k);
    g.begin_frame(rgb(kGround), true);
  }
  // A text, a disc image and a circle in white on the ground.
  static void scene(eng::Gfx& g) {
    g.set_colour(rgb(kInk));
    g.text(10, 10, "Sharp 123");
    g.image(1, 60, 120, 1, 1, 0, eng::c_white, 1);
    g.circle(150, 120, 30);
  }
  // Blended pixels (neither ground nor ink) per row: what blurring adds to every edge it crosses.
  static double blended_per_row(const std::vector<uint32_t>& pic, int rows) {
    size_t n = 0;
    for (uint32_t v : pic) n += v != kGround && v != kInk;
    return double(n) / rows;
  }
  fs::path dir_;
};

TEST_P(PixelScaleTest, DrawsAtDevicePixelsWhereTheViewPixelsSay) {
  for (double k : {2.0, 1.5625}) {
    SCOPED_TRACE(k);
    eng::Gfx one, g;
    start(one, 1);
    start(g, k);
    EXPECT_DOUBLE_EQ(g.pixel_scale(), k);
    EXPECT_EQ(g.picture_width(), std::lround(200 * k));
    // The game's measurements stay in view pixels: its layouts do not move.
    for (const char* s : {"Sharp 123", "two#lines", "wrapped at the width"}) {
      EXPECT_EQ(g.text_width(s, -1, 80), one.text_width(s, -1, 80)) << s;
      EXPECT_EQ(g.text_height(s, -1, 80), one.text_height(s, -1, 80)) << s;
    }
    g.set_colour(rgb(0xFF0000));
    g.rect(20, 20, 60, 40);
    const int canvas = g.canvas_create(40, 30);
    g.canvas_target(canvas);
    g.canvas_clear(rgb(0x00FF00), 1);
    g.canvas_reset_target();
    g.canvas_draw(canvas, 100, 100);
    g.canvas_draw_part(canvas, 0, 0, 20, 10, 150, 20);
    const int snap = g.snapshot_image(20, 20, 40, 20);
    g.snapshot_draw(snap, 20, 150, 1);
    g.set_colour(rgb(0x0000FF));
    g.line(100.5, 50, 100.5, 90);
    g.end_frame();
    struct Probe {
      int x, y;
      uint32_t want;
    } probes[] = {{20, 20, 0xFF0000},  {59, 39, 0xFF0000},  {19, 30, kGround},   {60, 30, kGround},
                  {100, 100, 0x00FF00}, {139, 129, 0x00FF00}, {140, 110, kGround}, {169, 29, 0x00FF00},
                  {170, 25, kGround},  {150, 30, kGround},  {30, 160, 0xFF0000}, {30, 171, kGround}};
    for (const Probe& p : probes) {
      Colour c;
      ASSERT_TRUE(g.read_pixel(p.x, p.y, c));
      EXPECT_EQ(eng::colour_hex(c), eng::colour_hex(rgb(p.want))) << p.x << "," << p.y;
    }
    // A line is a view pixel wide: two device pixels side by side, nothing either side.
    std::vector<uint32_t> pic;
    ASSERT_TRUE(g.read_picture(pic));
    const int w = g.picture_width(), row = int(70 * k), left = int(100.5 * k - 0.5), right = int(100.5 * k + 0.5);
    EXPECT_EQ(pic[size_t(row * w + left)], 0x0000FFu);
    EXPECT_EQ(pic[size_t(row * w + right)], 0x0000FFu);
    EXPECT_EQ(pic[size_t(row * w + left - 1)], kGround);
    EXPECT_EQ(pic[size_t(row * w + right + 1)], kGround);
    // Captures have the picture's own pixels.
    const std::string file = (dir_ / "shot.png").string();
    ASSERT_TRUE(g.save_screen(file, 20, 20, 40, 20));
    SDL_Surface* png = IMG_Load(file.c_str());
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->w, std::lround(60 * k) - std::lround(20 * k));
    SDL_FreeSurface(png);
    // Another scale loses the canvases, as a platform may; their owners make them again.
    g.set_pixel_scale(1);
    EXPECT_FALSE(g.canvas_exists(canvas));
    EXPECT_EQ(g.picture_width(), 200);
  }
}

TEST_P(PixelScaleTest, EdgesStayAsCrispAsAtScaleOne) {
  eng::Gfx one, two;
  start(one, 1);
  start(two, 2);
  std::vector<uint32_t> a, b;
  for (eng::Gfx* g : {&one, &two}) {
    scene(*g);
    g->end_frame();
  }
  ASSERT_TRUE(one.read_picture(a));
  ASSERT_TRUE(two.read_picture(b));
  ASSERT_EQ(b.size(), a.size() * 4);
  const double crisp = blended_per_row(a, 200), drawn = blended_per_row(b, 400);
  ASSERT_GT(crisp, 0);
  // What the window used to show: the scale-1 picture resampled to twice its size.
  const std::string file = (dir_ / "stretched.png").string();
  ASSERT_TRUE(one.save_screen_scaled(file, 400, 400));
  SDL_Surface* s = IMG_Load(file.c_str());
  ASSERT_NE(s, nullptr);
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  ASSERT_NE(argb, nullptr);
  std::vector<uint32_t> c;
  for (int y = 0; y < argb->h; ++y)
    for (int x = 0; x < argb->w; ++x)
      c.push_back(static_cast<const uint32_t*>(argb->pixels)[y * argb->pitch / 4 + x] & 0xFFFFFFu);
  SDL_FreeSurface(argb);
  const double stretched = blended_per_row(c, 400);
  EXPECT_LT(drawn, crisp * 1.4) << "drawn at scale 2: " << drawn << " blended pixels a row, at 1: " << crisp;
  EXPECT_GT(stretched, crisp * 1.7) << "the measure no longer tells a resampled picture: " << stretched;
}

INSTANTIATE_TEST_SUITE_P(Paths, PixelScaleTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SdlRenderer" : "Software"; });

}  // namespace
