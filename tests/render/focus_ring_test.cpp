// The focus ring as drawn: round the whole mode wheel, never over its names, and whole inside the view at the
// corner buttons. Two games run in step, one with the ring hidden, so the pixels that differ are the ring's alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/gfx.h"
#include "kit/focus_ring.h"
#include "screens/selector.h"
#include "support/game_harness.h"

namespace {

using tx_test::GameHarness;

struct Drawn {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // the differing pixels' bounds
  double nearest = 1e9;                            // the differing pixel nearest the focus centre
};

TEST(FocusRing, GoesRoundTheWheelAndStaysWholeInTheView) {
  GameHarness shown, hidden;
  for (GameHarness* h : {&shown, &hidden}) {
    h->start();
    ASSERT_TRUE(h->run_until_scene("rm_menu"));
    h->run(90);
  }
  std::vector<uint32_t> a, b;
  std::vector<std::string> seen;
  for (int step = 0; step < 7; ++step) {
    shown.key(eng::Key::Tab);
    hidden.key(eng::Key::Tab);
    tx::focus_ring* ring = shown.w().first<tx::focus_ring>();
    hidden.w().first<tx::focus_ring>()->shown = 0;
    shown.run(1);
    hidden.run(1);
    const tx::Obj* o = ring->current();
    ASSERT_NE(o, nullptr);
    const std::string kind = o->kind().name;
    seen.push_back(kind);
    double cx = 0, cy = 0;
    o->focus_centre(cx, cy);
    ASSERT_TRUE(shown.w().gfx().read_picture(a) && hidden.w().gfx().read_picture(b));
    ASSERT_EQ(a.size(), b.size());
    const int w = shown.w().gfx().view_width();
    const double vx = shown.w().view.x, vy = shown.w().view.y;
    Drawn d;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] == b[i]) continue;
      const int px = int(i) % w, py = int(i) / w;
      d.x0 = std::min(d.x0, px);
      d.y0 = std::min(d.y0, py);
      d.x1 = std::max(d.x1, px);
      d.y1 = std::max(d.y1, py);
      d.nearest = std::min(d.nearest, std::hypot(px + 0.5 + vx - cx, py + 0.5 + vy - cy));
    }
    ASSERT_GE(d.x1, 0) << kind << ": no ring drawn";
    // Whole: as far out on the right and bottom as on the left and top, the shadow's two pixels aside.
    const double left = cx - vx - d.x0, right = d.x1 + 1 - (cx - vx);
    const double top = cy - vy - d.y0, bottom = d.y1 + 1 - (cy - vy);
    EXPECT_NEAR(right - left, 2, 1.5) << kind << " cut off at a side of the view";
    EXPECT_NEAR(bottom - top, 2, 1.5) << kind << " cut off at the top or bottom of the view";
    if (kind == "mb_play") EXPECT_GE(d.nearest, tx::selector::kRim) << "the ring over the mode wheel";
  }
  EXPECT_NE(std::find(seen.begin(), seen.end(), "mb_play"), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), "mb_exit"), seen.end());
}

}  // namespace
