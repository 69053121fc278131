// The view's place in the scene shifts what reaches the screen, but not what is drawn into a canvas.
#include <gtest/gtest.h>

#include "engine/render/gfx.h"

namespace {

TEST(GfxCamera, ScreenDrawingFollowsTheViewCanvasDrawingDoesNot) {
  eng::Gfx gfx;
  ASSERT_TRUE(gfx.init(true, 200, 200, 200, 200, "camera"));
  gfx.set_camera(0, 100);  // the view shows scene rows 100 to 299
  gfx.begin_frame(eng::rgb(0x000000), true);
  gfx.set_colour(eng::rgb(0xFF0000));
  gfx.rect(10, 110, 30, 130);  // scene coordinates
  int c = gfx.canvas_create(64, 64);
  gfx.canvas_target(c);
  gfx.canvas_clear(eng::rgb(0x000000), 0);
  gfx.set_colour(eng::rgb(0x00FF00));
  gfx.rect(0, 0, 20, 20);  // canvas coordinates, whatever the view
  gfx.canvas_reset_target();
  gfx.canvas_draw(c, 100, 150);
  gfx.end_frame();
  eng::Colour px;
  ASSERT_TRUE(gfx.read_pixel(20, 20, px));
  EXPECT_EQ(px, eng::rgb(0xFF0000));
  ASSERT_TRUE(gfx.read_pixel(110, 60, px));
  EXPECT_EQ(px, eng::rgb(0x00FF00));
  ASSERT_TRUE(gfx.read_pixel(20, 120, px));
  EXPECT_EQ(px, eng::rgb(0x000000));
  gfx.canvas_free(c);
}

}  // namespace
