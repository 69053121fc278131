// The real game drawn two ways in step, only where frames differ and whole every frame: the pictures must agree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/gfx.h"
#include "puzzle/rounds.h"
#include "puzzle/token.h"
#include "tests/support/game_harness.h"
#include "screens/menu_play.h"
#include "kit/widgets.h"

namespace {

using tx_test::GameHarness;

class TwoWays : public ::testing::Test {
 protected:
  GameHarness damage_, whole_;

  void SetUp() override {
    damage_.start();
    whole_.start();
  }

  // One frame with the same input on both; false (with a failure) when the pictures differ.
  bool frame(const std::vector<eng::InputEvent>& in = {}) {
    whole_.w().gfx().redraw_all();
    damage_.rt->frame(in, true);
    whole_.rt->frame(in, true);
    ++frames_;
    if (!damage_.w().gfx().read_picture(a_) || !whole_.w().gfx().read_picture(b_)) {
      ADD_FAILURE() << "no picture at frame " << frames_;
      return false;
    }
    if (a_ == b_) return true;
    size_t i = 0;
    while (i < a_.size() && i < b_.size() && a_[i] == b_[i]) ++i;
    const int w = damage_.w().gfx().view_width();
    ADD_FAILURE() << "frame " << frames_ << " in " << damage_.w().scene_name() << ": first difference at ("
                  << int(i) % w << ", " << int(i) / w << ")";
    return false;
  }
  bool run(int n) {
    for (int i = 0; i < n; ++i)
      if (!frame()) return false;
    return true;
  }
  bool tap(double x, double y) {
    eng::InputEvent e;
    e.x = x;
    e.y = y;
    e.type = eng::InputType::Press;
    if (!frame({e})) return false;
    e.type = eng::InputType::Release;
    return frame({e});
  }
  bool key(eng::Key k) {
    eng::InputEvent d, u;
    d.type = eng::InputType::KeyDown;
    u.type = eng::InputType::KeyUp;
    d.key = u.key = k;
    return frame({d, u});
  }
  template <class T>
  bool tap_first() {
    return tap_first(T::kind_info());
  }
  bool tap_first(const eng::KindInfo& kind) {
    eng::Instance* t = damage_.w().first(kind);
    if (!t) {
      ADD_FAILURE() << "nothing to tap at frame " << frames_;
      return false;
    }
    return tap(t->x, t->y);
  }

  int frames_ = 0;
  std::vector<uint32_t> a_, b_;
};

TEST_F(TwoWays, FromTheSplashThroughTheMenusIntoARoundAndItsPause) {
  ASSERT_TRUE(run(260));  // the splash, the cross-fade, the main page with its beating disc
  const double mode = damage_.puzzle().game_mode;
  ASSERT_TRUE(key(eng::Key::Right));  // the wheel turns a sector and settles
  ASSERT_TRUE(run(40));
  ASSERT_NE(damage_.puzzle().game_mode, mode) << "the wheel did not turn";
  ASSERT_TRUE(tap_first<tx::mb_play>());  // the disc zooms into the playing field
  ASSERT_TRUE(run(150));
  ASSERT_TRUE(tap_first(tx::gb_start));
  ASSERT_TRUE(run(60));  // the clock runs
  std::vector<std::pair<double, double>> places;
  damage_.w().each<tx::token>([&](tx::token* t) { places.emplace_back(t->x, t->y); });
  ASSERT_FALSE(places.empty());
  for (const auto& [x, y] : places) {
    ASSERT_TRUE(tap(x, y));  // selections, sums and draws, wherever they come
    ASSERT_TRUE(run(3));
  }
  ASSERT_TRUE(key(eng::Key::Back));  // the pause dialog over the dimmed board
  ASSERT_TRUE(run(30));
  ASSERT_NE(damage_.w().first<tx::confirm>(), nullptr) << "no pause dialog";
  ASSERT_TRUE(key(eng::Key::Back));
  ASSERT_TRUE(run(30));
}

}  // namespace
