// The mode wheel: its drag arithmetic, snapping, mode mapping and the desktop arrow keys.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/game_harness.h"
#include "screens/selector.h"

namespace {

using tx_test::GameHarness;

// Straight into the first menu scene: the splash and its cross-fade have a test of their own.
eng::Options straight_to_menu(eng::Options o = {}) {
  o.scene = "rm_menu";
  return o;
}

// The game on its main page, the wheel settled into the stored mode.
void to_main_page(GameHarness& h) {
  h.start();
  ASSERT_TRUE(h.run_until_scene("rm_menu"));
  h.run(20, false);
  ASSERT_EQ(h.g().active, 1);
  ASSERT_NE(h.w().first<tx::selector>(), nullptr);
}

TEST(SelectorMath, ModeOfAngle) {
  struct Case {
    double angle, mode;
  };
  const Case cases[] = {{0, 0},     {44, 0},    {45, 1},    {134.5, 1}, {135, 2},  {224, 2},
                        {225, 3},   {314, 3},   {315, 0},   {359, 0},   {360, 0},  {-1, 0},
                        {-45, 0},   {-46, 3},   {-100, 3},  {539, 2}};
  for (const Case& c : cases) EXPECT_EQ(tx::wheel_mode(c.angle), c.mode) << "angle " << c.angle;
}

TEST(SelectorMath, SnapTargetIsNearestQuarterHalfWayUp) {
  struct Case {
    double angle, target;
  };
  const Case cases[] = {{0, 0}, {44, 0}, {44.9, 0}, {45, 90}, {90, 90}, {134, 90}, {135, 180}, {320, 360}, {359, 360}};
  for (const Case& c : cases) EXPECT_EQ(tx::wheel_snap_target(c.angle), c.target) << "angle " << c.angle;
}

TEST(SelectorMath, DragTurnIsSmallestTurnRoundedDown) {
  struct Case {
    double from_deg, to_deg, turn;
  };
  const Case cases[] = {
      {10, 10.5, 0},   {10, 9.5, -1},   {10, 12.7, 2},   {10, 7.3, -3},
      {179, -178.5, 2},  {-179, 178.5, -3},  // across the left, the short way round
      {0, 170.5, 170},   {350, 10.5, 20},
  };
  const double cx = 320, cy = 480, r = 200, k = M_PI / 180;
  for (const Case& c : cases) {
    const double lx = cx + r * std::cos(c.from_deg * k), ly = cy - r * std::sin(c.from_deg * k);
    const double px = cx + r * std::cos(c.to_deg * k), py = cy - r * std::sin(c.to_deg * k);
    EXPECT_EQ(tx::wheel_drag_turn(cx, cy, px, py, lx, ly), c.turn) << c.from_deg << " -> " << c.to_deg;
  }
}

// A wheel let go at an angle turns on, 2.5 degrees a frame, to its rest angle; the mode follows the window.
TEST(SelectorSnap, ReleasedWheelSettles) {
  struct Case {
    double released, rest, mode;
  };
  const Case cases[] = {{320, 0, 0}, {45, 90, 1}, {44, 0, 0}, {200, 180, 2}, {250, 270, 3}};
  for (const Case& c : cases) {
    GameHarness h(straight_to_menu());
    to_main_page(h);
    tx::selector* s = h.w().first<tx::selector>();
    s->angle = c.released;
    s->moving = 0;
    std::vector<double> modes;
    double most = s->angle;
    for (int i = 0; i < 40; ++i) {
      h.run(1, false);
      modes.push_back(h.puzzle().game_mode);
      most = std::max(most, s->angle);
    }
    EXPECT_EQ(s->angle, c.rest) << "released at " << c.released;
    for (double m : modes) EXPECT_EQ(m, c.mode) << "released at " << c.released;
    if (c.released == 320) {
      EXPECT_EQ(most, 360) << "turns on to 360 before it reads 0";
    }
  }
}

// A drag turns the wheel by the pointer's turn about the wheel's centre, rounded down every frame.
TEST(SelectorDrag, SlowDragsTurnByWholeDegreesRoundedDown) {
  struct Case {
    double pointer_step, wheel_step;
  };
  const Case cases[] = {{0.5, 0}, {-0.5, -1}, {1.5, 1}, {-1.5, -2}};
  for (const Case& c : cases) {
    GameHarness h(straight_to_menu());
    to_main_page(h);
    tx::selector* s = h.w().first<tx::selector>();
    const double cx = s->x, cy = s->y, r = 200, k = M_PI / 180;
    double a = 30;
    auto at = [&](eng::InputType t) {
      eng::InputEvent e;
      e.type = t;
      e.x = cx + r * std::cos(a * k);
      e.y = cy - r * std::sin(a * k);
      return e;
    };
    h.rt->frame({at(eng::InputType::Press)}, false);
    ASSERT_EQ(s->moving, 1);
    const double start = s->angle;
    const int frames = 20;
    for (int i = 0; i < frames; ++i) {
      a += c.pointer_step;
      h.rt->frame({at(eng::InputType::Move)}, false);
    }
    const double turned = s->angle - start;
    EXPECT_EQ(turned, c.wheel_step * frames) << "pointer step " << c.pointer_step;
    h.rt->frame({at(eng::InputType::Release)}, false);
    EXPECT_EQ(s->moving, 0);
  }
}

// Desktop: one arrow key press turns the wheel one sector, left counterclockwise; phones have no arrow keys.
TEST(SelectorKeys, ArrowKeyTurnsOneSector) {
  struct Case {
    const char* os;
    eng::Key key;
    double mode_change;  // mod 4
  };
  const Case cases[] = {{"desktop", eng::Key::Left, 1}, {"desktop", eng::Key::Right, 3}, {"android", eng::Key::Left, 0}};
  for (const Case& c : cases) {
    eng::Options o;
    o.os = c.os;
    GameHarness h(straight_to_menu(o));
    to_main_page(h);
    const double before = h.puzzle().game_mode;
    tx::selector* s = h.w().first<tx::selector>();
    const double start = s->angle;
    h.key(c.key, false);
    h.run(30, false);
    EXPECT_EQ(h.puzzle().game_mode, std::fmod(before + c.mode_change, 4)) << c.os;
    EXPECT_EQ(std::fmod(s->angle, 90), 0) << "comes to rest on a sector";
    if (c.mode_change == 0) {
      EXPECT_EQ(s->angle, start);
    }
  }
}

TEST(SelectorKeys, TwoPressesTurnTwoSectors) {
  GameHarness h(straight_to_menu());
  to_main_page(h);
  const double before = h.puzzle().game_mode;
  h.key(eng::Key::Left, false);
  h.run(3, false);
  h.key(eng::Key::Left, false);
  h.run(40, false);
  EXPECT_EQ(h.puzzle().game_mode, std::fmod(before + 2, 4));
}

}  // namespace
