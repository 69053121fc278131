// Window arithmetic: the letterbox, the display density and the size kept from the last run.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "engine/storage/storage.h"
#include "engine/platform/window_sizing.h"

namespace {

// The smaller of the two side ratios sets the scale, and the spare space is halved. A 1000x1000
// window scales 640x960 by 1000/960, giving a width of 666.7, rounded to 667, and a left bar of
// (1000 - 667) / 2 = 166 in whole pixels.
TEST(Letterbox, KeepsThePicturesShapeCentred) {
  struct Case {
    int ww, wh, pw, ph;
    eng::PixelRect want;
  } cases[] = {
      {640, 960, 640, 960, {0, 0, 640, 960}},      // same shape: no bars
      {1280, 1920, 640, 960, {0, 0, 1280, 1920}},  // twice the size
      {1000, 1000, 640, 960, {166, 0, 667, 1000}}, // bars left and right
      {640, 2000, 640, 960, {0, 520, 640, 960}},   // bars above and below
      {960, 640, 960, 640, {0, 0, 960, 640}},
      {641, 961, 640, 960, {0, 0, 641, 961}},      // rounding never leaves a one-pixel bar
      {0, 0, 640, 960, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const eng::PixelRect r = eng::letterbox(c.ww, c.wh, c.pw, c.ph);
    EXPECT_EQ(r, c.want) << c.ww << "x" << c.wh << " for " << c.pw << "x" << c.ph << ": " << r.x << "," << r.y << " "
                         << r.w << "x" << r.h;
    // An empty window gives an empty box, which has no scale to check.
    if (r.w == 0) continue;
    // Drawn at its pixel scale, the picture fills the box exactly: it is shown 1:1.
    const double k = eng::picture_scale(r, c.pw, c.ph);
    // One scale has to round to both sides of the box. For 667x1000 the height ratio 1000/960
    // does, while the width ratio 667/640 would make the height 1000.5, which rounds to 1001.
    EXPECT_EQ(std::lround(c.pw * k), r.w) << c.ww << "x" << c.wh << " at " << k;
    EXPECT_EQ(std::lround(c.ph * k), r.h) << c.ww << "x" << c.wh << " at " << k;
  }
}

// The first usable source wins, and 96 dpi counts as scale 1. A GDK value counts only as a whole
// number of at least 1, so "0", "x", "2.5" and "" fall through to the next source. The result
// stays within 1 and 4: 72 dpi gives 1 rather than 0.75, and 1000 dpi gives 4.
TEST(Density, GdkScaleThenXftDpiThenDisplayDpiInQuarters) {
  struct Case {
    const char* gdk;
    float xft, dpi;
    double want;
  } cases[] = {{nullptr, 0, 0, 1},    {nullptr, 0, 96, 1},   {nullptr, 0, 192, 2},  {nullptr, 0, 144, 1.5},
               {nullptr, 0, 72, 1},   {nullptr, 0, 1000, 4}, {"2", 0, 96, 2},       {"1", 0, 192, 1},
               {"0", 0, 192, 2},      {"x", 0, 96, 1},       {"2.5", 0, 96, 1},     {"", 0, 120, 1.25},
               {nullptr, 192, 96, 2}, {nullptr, 96, 192, 1}, {nullptr, 144, 0, 1.5}, {"1", 192, 192, 1},
               {"x", 120, 96, 1.25},  {"3", 96, 96, 3}};
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(eng::density_scale(c.gdk, c.xft, c.dpi), c.want)
        << (c.gdk ? c.gdk : "unset") << " xft " << c.xft << " dpi " << c.dpi;
}

// The name must match in full from the start of a line, so "Xft.dpix" and "*Xft.dpi" do not count.
// Missing, unreadable or negative values come back as 0, which density_scale takes as not set and
// passes over for the display's dpi.
TEST(Density, XftDpiIsReadFromTheResourceDatabase) {
  struct Case {
    const char* resources;
    float want;
  } cases[] = {{nullptr, 0},
               {"", 0},
               {"Xft.dpi:\t192\n", 192},
               {"Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t144.5\nXft.hinting:\t1\n", 144.5f},
               {"Xft.dpi:\t120", 120},
               {"Xft.dpi: 96 \n", 96},
               {"Xft.dpi:\t\n", 0},
               {"Xft.dpi:\tlarge\n", 0},
               {"Xft.dpi:\t-96\n", 0},
               {"Xft.dpix:\t192\n", 0},
               {"*Xft.dpi:\t192\n", 0}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(eng::xft_dpi(c.resources), c.want) << (c.resources ? c.resources : "none");
}

TEST(WindowForRequest, DensityThenThePlayersSizeNeverPastTheDisplay) {
  const eng::WindowMemory none;
  // Asked for 640x960 and left at 800x1200, this memory holds a zoom of 1.25. The turned request
  // 960x640 therefore opens at 1200x800, and on a display 1080 high the 800x1200 window shrinks to
  // 720x1080.
  const eng::WindowMemory dragged{640, 960, 800, 1200, false};
  struct Case {
    int aw, ah;
    double density;
    eng::WindowMemory last;
    int dw, dh;
    int want_w, want_h;
  } cases[] = {
      {640, 960, 1, none, 1920, 1080, 640, 960},
      {640, 960, 2, none, 3840, 2160, 1280, 1920},     // same size in inches on a dense display
      {640, 960, 2, none, 1920, 1080, 720, 1080},      // shrunk to the display, same shape
      {640, 960, 1, dragged, 1920, 1600, 800, 1200},   // the player's size for the same request
      {960, 640, 1, dragged, 1920, 1600, 1200, 800},   // turned view: the same zoom
      {640, 960, 1, dragged, 1920, 1080, 720, 1080},
  };
  for (const auto& c : cases) {
    const eng::WindowSize s = eng::window_for_request(c.aw, c.ah, c.density, c.last, c.dw, c.dh);
    EXPECT_EQ(s.w, c.want_w) << c.aw << "x" << c.ah << " at " << c.density;
    EXPECT_EQ(s.h, c.want_h) << c.aw << "x" << c.ah << " at " << c.density;
  }
}

TEST(WindowMemoryFile, RoundTripsAndReadsDamageAsEmpty) {
  const std::string file =
      (std::filesystem::temp_directory_path() / ("tollix-window-" + std::to_string(::getpid()) + ".ini")).string();
  ASSERT_TRUE(eng::save_window_memory(file, {640, 960, 1000, 1500, true}));
  const eng::WindowMemory m = eng::load_window_memory(file);
  EXPECT_EQ(m.asked_w, 640);
  EXPECT_EQ(m.h, 1500);
  EXPECT_TRUE(m.fullscreen);
  // Each bad field is handled by itself: a negative or non-numeric size reads as 0, and an
  // oversized number is cut to 32768.
  ASSERT_TRUE(eng::atomic_write(file, "[WINDOW]\nwidth=-5\nheight=abc\nasked_width=1e12\n"));
  const eng::WindowMemory bad = eng::load_window_memory(file);
  EXPECT_EQ(bad.w, 0);
  EXPECT_EQ(bad.h, 0);
  EXPECT_EQ(bad.asked_w, 32768);
  const eng::WindowSize s = eng::window_for_request(640, 960, 1, bad, 1920, 1080);  // unusable: the plain request
  EXPECT_EQ(s.w, 640);
  std::remove(file.c_str());
}

}  // namespace
