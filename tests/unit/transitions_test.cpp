// Scene transitions: lengths in frames, the moment of the scene change, the input lock, overlap and menu_fade.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "kit/transitions.h"
#include "base/assets.h"
#include "base/globals.h"
#include "tests/support/bare_world.h"
#include "kit/widgets.h"

namespace {

constexpr int kRmSplash = 1, kRmMenu = 2, kRmMenu2 = 3, kRmPlayground = 4;
eng::InputEvent touch(eng::InputType type, double x, double y) {
  eng::InputEvent e;
  e.type = type;
  e.x = x;
  e.y = y;
  return e;
}
constexpr eng::Colour kMenuBg = eng::rgb(0xFF0000), kPlayBg = eng::rgb(0x0000FF);

// Made by every scene at its start; a new id after a scene restart.
class scene_marker : public tx::Obj {
  ENG_KIND(scene_marker, tx::Obj)
};

// Survives scene changes and writes down in which frame each scene started.
class scene_log : public tx::Obj {
  ENG_KIND(scene_log, tx::Obj)
 public:
  std::vector<std::pair<long long, int>> starts;
  void on_create() override { persistent = true; }
  void on_scene_start() override { starts.emplace_back(world().frame_number(), world().scene()); }
};

class SceneTransitions : public ::testing::Test {
 protected:
  void SetUp() override {
    bare_ = std::make_unique<tx_test::BareWorld>("transitions", [](eng::World& w, const std::string&) {
      const std::pair<const char*, eng::Colour> scenes[] = {{"rm_init", eng::c_black},
                                                            {"rm_splash", eng::c_white},
                                                            {"rm_menu", kMenuBg},
                                                            {"rm_menu2", kMenuBg},
                                                            {"rm_playground", kPlayBg}};
      for (auto [name, bg] : scenes)
        w.add_scene({name, 640, 960, bg, true, [](eng::World& wd) { wd.create<scene_marker>(0, 0); }});
    });
    rt_ = bare_->rt.get();
    ASSERT_TRUE(rt_->ok());
    rt_->start();
    log_ = w().create<scene_log>(0, 0);
  }

  eng::World& w() { return rt_->world(); }
  tx::Globals& g() { return bare_->state.base; }
  void frame(bool draw = true) { rt_->frame({}, draw); }
  void go(int scene) {
    w().goto_scene(scene);
    frame();
    log_->starts.clear();
  }
  // Frames until the last transition is gone (at most limit); the number of frames run.
  int run_until_done(int limit = 200, bool draw = true) {
    int n = 0;
    while (n < limit && w().count<tx::Obj>() > count_without_transitions()) {
      frame(draw);
      ++n;
    }
    return n;
  }
  int count_without_transitions() {
    return w().count<tx::Obj>() - w().count<class tx::rt_fade_to>() - w().count<class tx::rt_fade_in>() -
           w().count<class tx::rt_fade_colour>();
  }
  int transitions() { return w().count<tx::Obj>() - count_without_transitions(); }

  std::unique_ptr<tx_test::BareWorld> bare_;
  eng::Runtime* rt_ = nullptr;
  scene_log* log_ = nullptr;
};

TEST_F(SceneTransitions, CrossFadeShowsTheOldPictureForExactlyTwentyFramesFadingBySteps) {
  go(kRmMenu);
  tx::rt_fadeto(w(), kRmPlayground);
  auto* t = w().first<class tx::rt_fade_to>();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(g().active, 0);
  EXPECT_EQ(t->depth, tx::kDepthTransition);
  EXPECT_TRUE(t->persistent);

  frame();  // captures the menu and asks for the playfield
  ASSERT_EQ(log_->starts.size(), 1u);
  EXPECT_EQ(log_->starts[0].second, kRmPlayground);
  EXPECT_EQ(t->step, 1);
  EXPECT_GE(t->snapshot, 0);

  // Over the blue playfield the red menu at 1, 0.95 ... 0.05: red falls by 255 x 0.05 a frame.
  for (int k = 0; k < 20; ++k) {
    SCOPED_TRACE("fade frame " + std::to_string(k + 1));
    ASSERT_EQ(w().count<class tx::rt_fade_to>(), 1);
    EXPECT_EQ(g().active, 0);
    frame();
    eng::Colour c{};
    ASSERT_TRUE(w().gfx().read_pixel(320, 480, c));
    const double a = 1 - 0.05 * k;
    EXPECT_NEAR(c.r, 255 * a, 2);
    EXPECT_NEAR(c.b, 255 * (1 - a), 2);
  }
  EXPECT_EQ(w().count<class tx::rt_fade_to>(), 0);  // gone in the twentieth, input back in that same frame
  EXPECT_EQ(g().active, 1);
  frame();
  eng::Colour c{};
  ASSERT_TRUE(w().gfx().read_pixel(320, 480, c));
  EXPECT_EQ(c, kPlayBg);
  EXPECT_EQ(log_->starts.size(), 1u);
}

TEST_F(SceneTransitions, CrossFadeWaitsForTheScreenCanvasAndGivesBackItsFormerState) {
  go(kRmMenu);
  eng::Gfx& gr = w().gfx();
  gr.set_screen_canvas_enabled(false);
  tx::rt_fadeto(w(), kRmPlayground);
  auto* t = w().first<class tx::rt_fade_to>();
  EXPECT_FALSE(t->canvas_was_enabled);
  EXPECT_TRUE(gr.screen_canvas_enabled());

  // With the canvas switched off again before it draws, nothing is captured and the scene stays.
  gr.set_screen_canvas_enabled(false);
  frame();
  frame();
  EXPECT_EQ(t->step, 0);
  EXPECT_TRUE(log_->starts.empty());
  EXPECT_EQ(g().active, 0);

  gr.set_screen_canvas_enabled(true);
  frame();
  EXPECT_EQ(t->step, 1);
  EXPECT_FALSE(gr.screen_canvas_enabled());  // restored right after the capture
  ASSERT_EQ(log_->starts.size(), 1u);
  gr.set_screen_canvas_enabled(true);  // headless reads need it for the pixels below
  EXPECT_EQ(run_until_done(), 20);
  EXPECT_EQ(g().active, 1);
}

TEST_F(SceneTransitions, CrossFadeNeedsDrawsNotUpdates) {
  go(kRmMenu);
  tx::rt_fadeto(w(), kRmPlayground);
  for (int i = 0; i < 50; ++i) frame(false);
  EXPECT_EQ(w().scene(), kRmMenu);
  EXPECT_EQ(transitions(), 1);
  EXPECT_EQ(run_until_done(), 21);  // the capture frame and twenty fading frames
}

TEST_F(SceneTransitions, CrossFadeAskedForAgainBeforeItStartsIsStillOne) {
  // As a dialog's yes is read on every update until the fade leaves: updates without draws ask many times.
  go(kRmMenu);
  for (int i = 0; i < 5; ++i) {
    tx::rt_fadeto(w(), kRmPlayground);
    frame(false);
  }
  EXPECT_EQ(w().count<class tx::rt_fade_to>(), 1);
  for (int k = 0; k <= 11; ++k) frame();
  // The capture, then eleven fading frames: the old red shows at one half, as under one fade, not several.
  eng::Colour c{};
  ASSERT_TRUE(w().gfx().read_pixel(320, 480, c));
  EXPECT_NEAR(c.r, 255 * 0.5, 2);
  EXPECT_EQ(run_until_done(), 9);
}

struct ColourFadeCase {
  const char* kind;
  int from, to;
  int updates;        // until the instance is gone
  int change_update;  // the update after which the destination starts
  double alpha_after_change;
};

TEST_F(SceneTransitions, ColourFadesRunTheirUpdatesAndChangeSceneAtTheirMoment) {
  const ColourFadeCase cases[] = {
      {"rt_fade_in", kRmMenu, kRmMenu2, 20, 1, 0.95},
      {"rt_fade_in", kRmMenu2, kRmMenu, 20, 1, 0.95},
      {"rt_fade_colour", kRmMenu2, kRmMenu, 40, 20, 1},
      {"rt_fade_colour", kRmMenu, kRmMenu, 40, 20, 1},  // towards the scene showing: it starts again
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.from) + "->" + std::to_string(c.to));
    go(c.from);
    const int marker = w().first<scene_marker>()->id();
    const std::string k = c.kind;
    if (k == "rt_fade_in") tx::rt_fade_in(w(), c.to, eng::c_white);
    else tx::rt_fade_colour(w(), c.to, eng::c_white);
    EXPECT_EQ(g().active, 0);
    int n = 0;
    while (transitions() > 0 && n < 100) {
      EXPECT_EQ(g().active, 0) << "update " << n + 1;
      frame(false);
      ++n;
      if (n == c.change_update) {
        ASSERT_EQ(log_->starts.size(), 1u) << "scene change after update " << n;
        EXPECT_EQ(log_->starts[0], std::make_pair(w().frame_number(), c.to));
        EXPECT_NE(w().first<scene_marker>()->id(), marker);
        if (k == "rt_fade_in") {
          EXPECT_NEAR(w().first<class tx::rt_fade_in>()->alpha, c.alpha_after_change, 1e-9);
        } else {
          EXPECT_EQ(w().first<class tx::rt_fade_colour>()->alpha, c.alpha_after_change);
        }
      }
      if (n < c.change_update) {
        EXPECT_TRUE(log_->starts.empty()) << "early change at " << n;
      }
    }
    EXPECT_EQ(n, c.updates);
    EXPECT_EQ(g().active, 1);
    EXPECT_EQ(log_->starts.size(), 1u);
    EXPECT_EQ(w().scene(), c.to);
  }
}

TEST_F(SceneTransitions, ColourFadeCoversTheViewAndLeavesAlphaAtOne) {
  go(kRmPlayground);
  tx::rt_fade_colour(w(), kRmPlayground, eng::c_white);
  for (int i = 0; i < 10; ++i) frame();  // alpha 0.5 over blue
  eng::Colour c{};
  ASSERT_TRUE(w().gfx().read_pixel(5, 955, c));
  EXPECT_NEAR(c.r, 128, 2);
  EXPECT_NEAR(c.b, 255, 2);
  EXPECT_EQ(w().gfx().alpha(), 1);
}

TEST_F(SceneTransitions, OverlappingTransitionsBothRunAndTheFirstToEndUnlocks) {
  go(kRmMenu);
  tx::rt_fade_in(w(), kRmMenu2, g().c_background);
  for (int i = 0; i < 5; ++i) frame(false);
  tx::rt_fade_in(w(), kRmMenu2, g().c_background);
  for (int i = 0; i < 14; ++i) frame(false);
  EXPECT_EQ(transitions(), 2);
  EXPECT_EQ(g().active, 0);
  frame(false);  // the first one's twentieth update
  EXPECT_EQ(transitions(), 1);
  EXPECT_EQ(g().active, 1);
  EXPECT_EQ(run_until_done(100, false), 5);
  EXPECT_EQ(log_->starts.size(), 1u);  // both went for the same destination: one scene change
  EXPECT_EQ(w().scene(), kRmMenu2);
}

TEST_F(SceneTransitions, RoundButtonIgnoresTouchesWhileATransitionRuns) {
  go(kRmMenu);
  auto* b = w().create<tx::g_rb>(0, 0);
  b->x_offset = 200;
  b->y_offset = 200;
  b->persistent = true;
  frame(false);
  tx::rt_fade_in(w(), kRmMenu2, eng::c_white);
  for (int i = 0; i < 19; ++i) rt_->frame({touch(eng::InputType::Release, 200, 200)}, false);
  EXPECT_EQ(b->activated, 0);
  frame(false);
  ASSERT_EQ(transitions(), 0);
  rt_->frame({touch(eng::InputType::Release, 200, 200)}, false);
  EXPECT_EQ(b->activated, 1);
}

struct MenuFadeCase {
  int from;
  double page;
  int to;
};

TEST_F(SceneTransitions, MenuFadeAlternatesTheMenuScenesAndShowsTheGivenPage) {
  const MenuFadeCase cases[] = {
      {kRmMenu, 1, kRmMenu2}, {kRmMenu2, 6, kRmMenu}, {kRmPlayground, 5, kRmMenu},
      {kRmSplash, 0, kRmMenu}, {kRmMenu, 0, kRmMenu2},  // the page already shown still changes scene
  };
  for (const auto& c : cases) {
    go(c.from);
    g().current_menu = 0;
    g().c_background = eng::rgb(0x123456);
    tx::menu_fade(w(), c.page);
    EXPECT_EQ(g().current_menu, c.page);
    auto* t = w().first<class tx::rt_fade_in>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->destination, c.to) << "from " << c.from;
    EXPECT_EQ(t->colour, eng::rgb(0x123456));
    run_until_done(100, false);
    EXPECT_EQ(w().scene(), c.to);
  }
  go(kRmMenu);
  tx::menu_fade(w(), 2, eng::c_white);
  EXPECT_EQ(w().first<class tx::rt_fade_in>()->colour, eng::c_white);
}

TEST_F(SceneTransitions, CrossFadeSnapshotIsFreedWhenTheProgramRestartsMidFade) {
  // Under AddressSanitizer a leaked or twice-freed snapshot shows here.
  go(kRmMenu);
  tx::rt_fadeto(w(), kRmPlayground);
  frame();
  frame();
  w().restart_program();
  frame();
  EXPECT_EQ(transitions(), 0);
}

}  // namespace
