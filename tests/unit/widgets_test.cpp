// Widget kit: placement, the round button's press animation and handshake, input rules, fades, the dialog.
#include <gtest/gtest.h>

#include "support/wav_file.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "kit/transitions.h"
#include "base/assets.h"
#include "base/display.h"
#include "base/globals.h"
#include "tests/support/bare_world.h"
#include "kit/widgets.h"

namespace {

using eng::InputEvent;
using eng::InputType;
using tx::truth;

eng::InputEvent touch(eng::InputType type, double x, double y) {
  eng::InputEvent e;
  e.type = type;
  e.x = x;
  e.y = y;
  return e;
}

using tx_test::write_wav;

// The kit on its own: the engine's headless runtime with the game's assets, five empty scenes and fresh globals.
class WidgetKit : public ::testing::Test {
 protected:
  void SetUp() override {
    bare_ = std::make_unique<tx_test::BareWorld>("widgets", [](eng::World& w, const std::string& dir) {
      write_wav(dir + "/click.wav", 1.0);
      w.audio().register_sound(tx::sfx_click, dir + "/click.wav");
      for (const char* n : {"rm_init", "rm_splash", "rm_menu", "rm_menu2", "rm_playground"})
        w.add_scene({n, 640, 960, eng::c_black, true, nullptr});
    });
    rt_ = bare_->rt.get();
    ASSERT_TRUE(rt_->ok());
    rt_->start();
  }

  eng::World& w() { return rt_->world(); }
  tx::Globals& g() { return bare_->state.base; }
  void frame(bool draw = false) { rt_->frame({}, draw); }
  void frames(int n, bool draw = false) { rt_->run(n, draw); }
  void release(double x, double y, bool draw = false) { rt_->frame({touch(InputType::Release, x, y)}, draw); }
  void releases(std::vector<std::pair<double, double>> at) {
    std::vector<InputEvent> ev;
    for (auto [x, y] : at) ev.push_back(touch(InputType::Release, x, y));
    rt_->frame(ev, false);
  }
  bool click_playing() { return w().audio().asset_playing(tx::sfx_click); }
  template <class T>
  T* make(double xo, double yo) {
    T* t = w().template create<T>(0, 0);
    t->x_offset = xo;
    t->y_offset = yo;
    return t;
  }
  eng::Colour pixel(int x, int y) {
    eng::Colour c{};
    EXPECT_TRUE(w().gfx().read_pixel(x, y, c));
    return c;
  }

  std::unique_ptr<tx_test::BareWorld> bare_;
  eng::Runtime* rt_ = nullptr;
};

// A button as a menu page would write one: base update first, then it reads `ended` and clears it.
class probe_rb : public tx::g_rb {
  ENG_KIND(probe_rb, tx::g_rb)
 public:
  long long ended_seen = -1;
  int actions = 0;
  void on_step() override {
    tx::g_rb::on_step();
    if (truth(ended)) {
      ended_seen = world().frame_number();
      ++actions;
      ended = 0;
    }
  }
};

class probe_mb : public tx::g_mb {
  ENG_KIND(probe_mb, tx::g_mb)
 public:
  int downs = 0, ups = 0;
  void on_button_pressed() override { ++downs; }
  void on_button_released() override { ++ups; }
};

// --- placement ---

struct PlaceCase {
  eng::View view;
  double xo, yo, xc, yc;
  double ex, ey;
};

TEST_F(WidgetKit, PlacementCountsNegativeOffsetsFromTheFarEdgeInBothOrientations) {
  const PlaceCase cases[] = {
      {{0, 0, 640, 960}, -75, -75, 0, 0, 565, 885},     // portrait, from right and bottom
      {{0, 0, 960, 640}, -75, -75, 0, 0, 885, 565},     // landscape, same offsets
      {{0, 0, 640, 960}, 0, 0, 0, 0, 0, 0},             // zero offset is the left/top edge
      {{0, 0, 960, 640}, 30, 40, 0, 0, 30, 40},         // positive from left/top
      {{0, 0, 640, 960}, -150, 120, 1, 1, 170, 600},    // centred: signed from the middle
      {{0, 0, 960, 640}, 150, -120, 1, 1, 630, 200},
      {{10, 20, 640, 960}, -75, 5, 0, 0, 575, 25},      // the view's own position counts
      {{0, 0, 640, 960}, -75, 0, 0, 1, 565, 480},       // one axis centred, the other from the edge
  };
  for (const auto& c : cases) {
    w().view = c.view;
    auto* r = make<tx::g_reubicable>(c.xo, c.yo);
    r->x_centered = c.xc;
    r->y_centered = c.yc;
    EXPECT_EQ(r->x, -100);  // parked off the view until its first update
    EXPECT_EQ(r->y, -100);
    frame();
    EXPECT_DOUBLE_EQ(r->x, c.ex) << "offset " << c.xo << " view " << c.view.w << "x" << c.view.h;
    EXPECT_DOUBLE_EQ(r->y, c.ey) << "offset " << c.yo << " view " << c.view.w << "x" << c.view.h;
    r->destroy();
  }
}

TEST_F(WidgetKit, WidgetsFollowTheViewWhenItChangesShape) {
  auto* r = make<tx::g_reubicable>(-75, -75);
  frame();
  EXPECT_DOUBLE_EQ(r->x, 565);
  w().view = eng::View{0, 0, 960, 640};
  frame();
  EXPECT_DOUBLE_EQ(r->x, 885);
  EXPECT_DOUBLE_EQ(r->y, 565);
}

// --- round button ---

TEST_F(WidgetKit, PressAnimationRunsTwentyFramesAndRaisesEndedInTheTwentieth) {
  auto* b = make<probe_rb>(100, 100);
  b->depth = 7;
  b->old_depth = 7;
  frame();
  ASSERT_FALSE(click_playing());

  release(100, 100);  // animation frame 1: the touch arrives, then the update runs
  const long long first = w().frame_number();
  EXPECT_TRUE(click_playing());
  for (int k = 1; k < 20; ++k) {
    SCOPED_TRACE("animation frame " + std::to_string(k));
    EXPECT_EQ(b->activated, 1);
    EXPECT_EQ(b->ended_seen, -1);
    EXPECT_EQ(g().active, 0);
    EXPECT_EQ(b->depth, tx::kDepthPressed);
    EXPECT_DOUBLE_EQ(b->size, 1 + k);
    EXPECT_NEAR(b->alpha_veil, 0.05 * k, 1e-9);
    frame();
  }
  EXPECT_EQ(b->ended_seen, first + 19);  // the derived kind saw `ended` in the twentieth frame itself
  EXPECT_EQ(b->actions, 1);
  EXPECT_EQ(b->activated, 0);
  EXPECT_EQ(g().active, 1);
  EXPECT_EQ(b->depth, 7);
  EXPECT_EQ(b->size, 1);
  EXPECT_EQ(b->alpha_veil, 0);

  // A kind that clears `ended` can be pressed again, and its action runs once per press.
  release(100, 100);
  frames(19);
  EXPECT_EQ(b->actions, 2);
}

TEST_F(WidgetKit, ASecondButtonStaysIdleWhileTheFirstAnimates) {
  auto* a = make<probe_rb>(100, 100);
  auto* b = make<probe_rb>(300, 100);
  frame();
  releases({{100, 100}, {300, 100}});  // both in one frame: the first one locks input
  EXPECT_EQ(a->activated, 1);
  EXPECT_EQ(b->activated, 0);
  for (int k = 2; k <= 20; ++k) {
    release(300, 100);  // still locked in the twentieth frame: the touch comes before a's update
    EXPECT_EQ(b->activated, 0) << "frame " << k;
  }
  EXPECT_EQ(a->actions, 1);
  EXPECT_EQ(g().active, 1);
  release(300, 100);
  EXPECT_EQ(b->activated, 1);
  EXPECT_EQ(a->activated, 0);
}

struct TouchCase {
  double own_active, global_active, always_active;
  bool reacts;
};

TEST_F(WidgetKit, WhoTakesATouch) {
  const TouchCase cases[] = {
      {1, 1, 0, true}, {1, 0, 0, false}, {1, 0, 1, true}, {0, 1, 0, false}, {0, 1, 1, false}, {0, 0, 1, false},
  };
  for (const auto& c : cases) {
    auto* b = make<tx::g_rb>(200, 200);
    b->active = c.own_active;
    b->always_active = c.always_active;
    frame();
    w().audio().stop_all();
    g().active = c.global_active;
    release(200, 200);
    SCOPED_TRACE(testing::Message() << "own " << c.own_active << " global " << c.global_active << " always "
                                    << c.always_active);
    EXPECT_EQ(truth(b->activated), c.reacts);
    EXPECT_EQ(click_playing(), c.reacts);
    if (c.reacts) {
      EXPECT_EQ(g().active, 0);
    }
    b->destroy();
    g().active = 1;
  }
}

TEST_F(WidgetKit, TouchAreaIsTheRingAtTheRestScale) {
  auto* b = make<tx::g_rb>(300, 300);
  b->size_base = 2;
  frame();
  release(300 + 90, 300);  // inside a ring of radius 100, outside one of 50
  EXPECT_EQ(b->activated, 1);
}

TEST_F(WidgetKit, InactiveButtonIsDrawnAtAThirdAndTheVeilCoversTheView) {
  auto* on = make<tx::g_rb>(150, 200);
  auto* off = make<tx::g_rb>(450, 200);
  on->colour = off->colour = eng::c_white;
  off->active = 0;
  frame(true);
  const int lit = pixel(150 + 45, 200).r, dim = pixel(450 + 45, 200).r;
  EXPECT_GT(lit, 240);
  EXPECT_NEAR(dim, lit / 3.0, 6);

  // Ten frames into the animation the page lies under the background colour at opacity 0.5.
  g().c_background = eng::rgb(0xC86400);
  release(150, 200, true);
  frames(9, true);
  ASSERT_NEAR(on->alpha_veil, 0.5, 1e-9);
  const eng::Colour veil = pixel(600, 900);
  EXPECT_NEAR(veil.r, 100, 3);
  EXPECT_NEAR(veil.g, 50, 3);
  EXPECT_NEAR(veil.b, 0, 3);
}

TEST_F(WidgetKit, ButtonWithoutFadeDrawsNoVeil) {
  auto* b = make<tx::g_rb>(150, 200);
  b->fade = 0;
  g().c_background = eng::c_white;
  frame(true);
  release(150, 200, true);
  frames(9, true);
  EXPECT_EQ(pixel(600, 900), eng::c_black);
}

struct LiftCase {
  const char* what;
  int scene;
  double banner;
  double lift;
};

TEST_F(WidgetKit, BannerLiftsRoundButtonsAndPulsesButNotOnThePlayfieldOrOnTheDialog) {
  const LiftCase cases[] = {
      {"g_rb", 2, 1, 125},         {"g_rb", 2, 0, 0},           {"g_rb", 4, 1, 0},
      {"confirm_yes", 2, 1, 0},    {"rb_pulse", 4, 1, 125},     {"rb_pulse", 2, 0, 0},
  };
  for (const auto& c : cases) {
    w().goto_scene(c.scene);
    frame();
    w().create<tx::check_orientation>(0, 0);  // desktop: the upright code 1
    g().banner = c.banner;
    tx::g_reubicable* r = nullptr;
    const std::string k = c.what;
    if (k == "g_rb") r = w().create<tx::g_rb>(0, 0);
    if (k == "confirm_yes") r = w().create<tx::answer_button>(0, 0, tx::confirm_yes);
    if (k == "rb_pulse") r = w().create<tx::rb_pulse>(0, 0);
    ASSERT_NE(r, nullptr);
    r->x_offset = 100;
    r->y_offset = -100;
    frame(true);
    EXPECT_DOUBLE_EQ(r->y, w().view.h - 100 - c.lift) << c.what << " in scene " << c.scene << " banner " << c.banner;
  }
}

TEST_F(WidgetKit, LiftedPositionIsWhereTheNextTouchLands) {
  w().goto_scene(2);
  frame();
  w().create<tx::check_orientation>(0, 0);
  g().banner = 1;
  auto* b = make<tx::g_rb>(200, -100);
  frame(true);
  const double rest = w().view.h - 100;
  release(200, rest, true);  // where it would be without the banner: now outside the ring
  EXPECT_EQ(b->activated, 0);
  release(200, rest - 125, true);
  EXPECT_EQ(b->activated, 1);
}

TEST_F(WidgetKit, PulseSwellsForTenFramesThenGoes) {
  auto* p = make<tx::rb_pulse>(100, 100);
  const int id = p->id();
  for (int k = 1; k <= 9; ++k) {
    frame(true);
    ASSERT_NE(w().find(id), nullptr) << "frame " << k;
    EXPECT_NEAR(p->size, 1 + 0.1 * k, 1e-9);
  }
  frame(true);
  EXPECT_EQ(w().find(id), nullptr);
}

// --- frame ---

TEST_F(WidgetKit, FrameFadesInAndOutOverExactlyFiveFrames) {
  auto* f = w().create<tx::frame>(0, 0);
  const int id = f->id();
  const double in[] = {0.2, 0.4, 0.6, 0.8, 1.0};
  for (double a : in) {
    frame();
    EXPECT_NEAR(f->alpha_mult, a, 1e-9);
  }
  EXPECT_EQ(f->alpha_mult, 1);
  EXPECT_EQ(f->alpha_var, 0);
  frames(3);
  EXPECT_EQ(f->alpha_mult, 1);

  f->fade_out();
  for (int k = 1; k <= 4; ++k) {
    frame();
    ASSERT_NE(w().find(id), nullptr) << "gone early, frame " << k;
  }
  frame();
  EXPECT_EQ(w().find(id), nullptr);
}

TEST_F(WidgetKit, FrameWidensToALongTitleAndNeverShrinksBack) {
  auto* f = w().create<tx::frame>(0, 0);
  f->title = "A rather long title for a panel of four hundred";
  frame(true);
  w().gfx().set_font(tx::fnt_heading);
  const double tw = w().gfx().text_width(f->title);
  ASSERT_GT(tw, 350);
  EXPECT_DOUBLE_EQ(f->width, tw + 50);
  f->title = "Short";
  frame(true);
  EXPECT_DOUBLE_EQ(f->width, tw + 50);
}

// --- confirm dialog ---

TEST_F(WidgetKit, ConfirmLocksInputAndPlacesItsTwoButtonsBelowTheMiddle) {
  auto* d = w().create<tx::confirm>(0, 0);
  EXPECT_EQ(g().active, 0);
  auto* yes = static_cast<tx::answer_button*>(w().find(d->but_yes));
  auto* no = static_cast<tx::answer_button*>(w().find(d->but_no));
  ASSERT_NE(yes, nullptr);
  ASSERT_NE(no, nullptr);
  EXPECT_TRUE(yes->is(tx::confirm_yes));
  EXPECT_TRUE(no->is(tx::confirm_no));
  EXPECT_LT(d->depth, 0);
  EXPECT_LT(yes->depth, d->depth);  // buttons above the dialog
  EXPECT_LT(no->depth, d->depth);
  frame();
  const double cx = w().view.w / 2, cy = w().view.h / 2;
  EXPECT_DOUBLE_EQ(d->x, cx);
  EXPECT_DOUBLE_EQ(d->y, cy);
  EXPECT_DOUBLE_EQ(yes->x, cx - 150);
  EXPECT_DOUBLE_EQ(no->x, cx + 150);
  EXPECT_DOUBLE_EQ(yes->y, cy + 120);
  EXPECT_DOUBLE_EQ(no->y, cy + 120);

  d->destroy();
  EXPECT_EQ(g().active, 1);
  EXPECT_EQ(w().count(tx::confirm_yes), 0);
  EXPECT_EQ(w().count(tx::confirm_no), 0);
}

TEST_F(WidgetKit, BackKeyOnTheDialogAnswersNo) {
  auto* d = w().create<tx::confirm>(0, 0);
  frame();
  rt_->key(eng::Key::Back, false);
  EXPECT_EQ(d->answer, -1);
  EXPECT_TRUE(click_playing());
  auto* no = static_cast<tx::g_rb*>(w().find(d->but_no));
  EXPECT_EQ(no->activated, 1);
  // The answer button's animation ends by giving input back, though the dialog is still shown.
  frames(19);
  EXPECT_NE(w().find(d->id()), nullptr);
  EXPECT_EQ(g().active, 1);
}

TEST_F(WidgetKit, AnswerButtonsReactWhileInputIsLocked) {
  struct Case {
    double dx, answer;
  };
  for (Case c : {Case{-150, 1}, Case{150, -1}}) {
    auto* d = w().create<tx::confirm>(0, 0);
    frame();
    ASSERT_EQ(g().active, 0);
    w().audio().stop_all();
    release(w().view.w / 2 + c.dx, w().view.h / 2 + 120);
    EXPECT_EQ(d->answer, c.answer);
    EXPECT_FALSE(click_playing());  // a touch answer makes no sound of its own
    d->destroy();
    frame();
  }
}

TEST_F(WidgetKit, DialogFadingOutTakesItsButtonsAndUnlocks) {
  auto* d = w().create<tx::confirm>(0, 0);
  frames(5);
  d->fade_out();
  frames(4);
  EXPECT_EQ(g().active, 0);
  EXPECT_EQ(w().count(tx::confirm_no), 1);
  frame();
  EXPECT_EQ(w().count<tx::confirm>(), 0);
  EXPECT_EQ(w().count<tx::g_rb>(), 0);
  EXPECT_EQ(g().active, 1);
}

// --- rectangular button ---

TEST_F(WidgetKit, RectButtonFollowsThePointerAndADragOffCountsAsRelease) {
  auto* b = make<probe_mb>(0, 0);  // centred
  frame();
  const double cx = w().view.w / 2, cy = w().view.h / 2;
  rt_->frame({touch(InputType::Press, cx + 150, cy + 30)}, false);
  EXPECT_EQ(b->pressed, 1);
  EXPECT_EQ(b->downs, 1);
  EXPECT_TRUE(click_playing());
  frames(5);  // held: one press only
  EXPECT_EQ(b->downs, 1);
  EXPECT_EQ(b->ups, 0);
  rt_->frame({touch(InputType::Move, cx + 250, cy)}, false);  // off the button, still held
  EXPECT_EQ(b->pressed, 0);
  EXPECT_EQ(b->ups, 1);
  rt_->frame({touch(InputType::Move, cx, cy)}, false);  // back on while held
  EXPECT_EQ(b->downs, 2);
  rt_->frame({touch(InputType::Release, cx, cy)}, false);
  EXPECT_EQ(b->ups, 2);

  g().active = 0;  // locked: the button does not follow
  rt_->frame({touch(InputType::Press, cx, cy)}, false);
  EXPECT_EQ(b->downs, 2);
  b->always_active = 1;
  frame();
  EXPECT_EQ(b->downs, 3);
}

// --- switch ---

TEST_F(WidgetKit, SwitchTogglesEvenDuringATransitionAndItsAreaScalesWithSize) {
  struct Case {
    double size, dx;
    bool toggles;
  };
  for (Case c : {Case{1, 50, true}, Case{1, 70, false}, Case{2, 110, true}}) {
    auto* s = make<tx::g_sw>(320, 400);
    s->size = c.size;
    frame();
    tx::rt_fade_colour(w(), w().scene(), eng::c_white);
    release(320 + c.dx, 400);
    EXPECT_EQ(truth(s->status), c.toggles) << "size " << c.size << " at +" << c.dx;
    if (c.toggles) {
      EXPECT_EQ(s->sprite, tx::swf_switch_on);  // the update after the touch shows the new state
      release(320 + c.dx, 400);
      EXPECT_EQ(s->status, 0);
    }
    frames(45);  // let the transition end and the scene restart drop the switch
  }
}

// --- rotating frame ---

TEST_F(WidgetKit, RotatingFrameSpinsInOverTwentyFiveFramesAndEndsUpright) {
  auto* r = w().create<tx::rotating_frame>(0, 0);
  r->x = 320;  // it never places itself: its creator does
  r->y = 480;
  r->title = "Well done";
  frames(21);  // a big turned canvas is slow in the software renderer: draw only the last turns
  frames(3, true);
  EXPECT_GT(r->size, 1);
  frame(true);
  EXPECT_EQ(r->size, 1);
  EXPECT_NEAR(r->angle, 0, 1e-9);
  EXPECT_NEAR(r->alpha, 1, 1e-9);
  frames(5, true);  // at rest it no longer moves
  EXPECT_EQ(r->size, 1);
  EXPECT_NEAR(r->angle, 0, 1e-9);
  w().gfx().set_font(tx::fnt_heading);
  EXPECT_DOUBLE_EQ(r->width, w().gfx().text_width("Well done") + 60);
  EXPECT_EQ(r->title_vert_adj, 5 + 200);
  // Upright at the end: the panel's body colour lies on its centre.
  const eng::Colour c = pixel(320, 480 + 100);
  EXPECT_EQ(c, g().c_scoreboard_f);
}

}  // namespace
