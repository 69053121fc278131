// The engine's frame order and instance semantics, as the table in engine/core/world.h states them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/gfx.h"
#include "engine/net/http.h"
#include "engine/platform/keyboard.h"
#include "engine/platform/device.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace {

// Points at the running test's own list, since the probe classes cannot reach the fixture. trace()
// writes through it unchecked, so probe handlers may run only between SetUp and TearDown.
std::vector<std::string>* g_trace = nullptr;
void trace(const std::string& s) { g_trace->push_back(s); }

class probe : public eng::Instance {
  ENG_KIND(probe, eng::Instance)
 public:
  // Read when a handler runs, not when the probe is made. on_create runs inside create(), before
  // the caller can set a tag, so a creation is traced as "p.create".
  std::string tag = "p";
  void on_create() override { trace(tag + ".create"); }
  void on_step() override { trace(tag + ".step"); }
  void on_draw() override { trace(tag + ".draw"); }
  void on_destroy() override { trace(tag + ".destroy"); }
  void on_alarm(int n) override { trace(tag + ".alarm" + std::to_string(n)); }
  void on_press(double, double) override { trace(tag + ".press"); }
  void on_release(double, double) override { trace(tag + ".release"); }
  void on_global_release(double, double) override { trace(tag + ".global_release"); }
  void on_key_press(eng::Key) override { trace(tag + ".key"); }
  void on_scene_start() override { trace(tag + ".scene_start"); }
  void on_async(const eng::AsyncMessage& m) override { trace(tag + ".async:" + m.source); }
};

// Adds no behaviour; it exists so that queries by kind can be checked against a base and a derived
// kind.
class derived_probe : public probe {
  ENG_KIND(derived_probe, probe)
};

struct WorldTest : ::testing::Test {
  std::vector<std::string> t;
  // The services are declared before the world because members are destroyed in reverse order: the
  // world holds pointers to them and must go first.
  eng::Gfx gfx;
  eng::Log log;
  eng::Keyboard kb;
  eng::Device dev;
  std::unique_ptr<eng::World> w;
  void SetUp() override {
    g_trace = &t;
    log.set_quiet(true);
    // The last flag makes the touch area round: this image is a disc of radius 50 about the
    // instance's position.
    gfx.register_image(1, eng::ImageDesc{"", 100, 100, true});
    eng::Services s;
    s.gfx = &gfx;
    s.log = &log;
    s.keyboard = &kb;
    s.device = &dev;
    w = std::make_unique<eng::World>(s);
    // The starting scene makes nothing, so a test begins with an empty world. Scene 1 makes one
    // probe, tagged "new".
    w->add_scene({"a", 640, 960, eng::rgb(0), true, nullptr});
    w->add_scene({"b", 640, 960, eng::rgb(0), true, [](eng::World& wd) { wd.create<probe>(0, 0)->tag = "new"; }});
    w->start(0);
  }
  void TearDown() override { g_trace = nullptr; }
  probe* make(const std::string& tag, double x = 0, double y = 0) {
    probe* p = w->create<probe>(x, y);
    p->tag = tag;
    return p;
  }
  eng::InputEvent ev(eng::InputType type, double x = 0, double y = 0) {
    eng::InputEvent e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.key = eng::Key::Space;
    return e;
  }
  bool seen(const std::string& s) const { return std::find(t.begin(), t.end(), s) != t.end(); }
  // An absent entry gives the size of the list, which is larger than any real position.
  int index(const std::string& s) const { return int(std::find(t.begin(), t.end(), s) - t.begin()); }
};

TEST_F(WorldTest, FrameRunsAsyncInputAlarmsStepsDrawInThatOrder) {
  probe* p = make("p");
  // Without a sprite the probe would have no area for the press at (0, 0) to hit.
  p->sprite = 1;
  p->alarm[2] = 1;
  w->post_async(p->id(), eng::AsyncMessage{"ads", {}});
  t.clear();
  w->frame({ev(eng::InputType::Press, 0, 0), ev(eng::InputType::KeyDown)}, true);
  std::vector<std::string> want{"p.async:ads", "p.press", "p.key", "p.alarm2", "p.step", "p.draw"};
  EXPECT_EQ(t, want);
}

TEST_F(WorldTest, AlarmSetToNFiresInTheNthFollowingFrame) {
  probe* p = make("p");
  p->alarm[0] = 3;
  // The fourth frame shows that the alarm does not fire again once it has run out; it then rests
  // at -1.
  for (int f = 1; f <= 4; ++f) {
    t.clear();
    w->frame({}, false);
    EXPECT_EQ(seen("p.alarm0"), f == 3) << "frame " << f;
  }
  EXPECT_EQ(p->alarm[0], -1);
}

// An alarm counts frames from the one in which it was set, whichever event set it.
TEST_F(WorldTest, AlarmSetInAnyHandlerFiresInTheNthFollowingFrame) {
  enum class From { Async, Touch, Key, Update };
  class setter : public probe {
   public:
    From from = From::Update;
    int n = 1;
    long long set_in = -1, fired_in = -1;
    void arm(From f) {
      // Only the chosen origin may arm the alarm, and only once. on_step runs in each frame, so
      // without the second test it would set the alarm again and again and move set_in along with
      // it.
      if (f != from || set_in >= 0) return;
      alarm[0] = n;
      set_in = world().frame_number();
    }
    void on_async(const eng::AsyncMessage&) override { arm(From::Async); }
    void on_press(double, double) override { arm(From::Touch); }
    void on_key_press(eng::Key) override { arm(From::Key); }
    void on_step() override { arm(From::Update); }
    void on_alarm(int) override { fired_in = world().frame_number(); }
  };
  const struct {
    From from;
    const char* name;
  } origins[] = {{From::Async, "async answer"}, {From::Touch, "touch"}, {From::Key, "key"}, {From::Update, "update"}};
  for (const auto& o : origins) {
    // N = 1 is the telling case. Async answers, touches and keys are handled before the alarms of
    // the same frame and updates after them, so a plain countdown would fire the first three one
    // frame early.
    for (int n : {1, 3}) {
      auto* s = w->create<setter>(0, 0);
      s->sprite = 1;
      s->from = o.from;
      s->n = n;
      w->post_async(s->id(), eng::AsyncMessage{"ads", {}});
      w->frame({ev(eng::InputType::Press, 0, 0), ev(eng::InputType::KeyDown)}, false);
      // Five more frames leave room for N = 3 from any origin. An alarm that never fires leaves
      // fired_in at -1, and the difference then cannot equal N.
      for (int f = 0; f < 5; ++f) w->frame({}, false);
      EXPECT_EQ(s->fired_in - s->set_in, n) << o.name << ", N = " << n;
      s->destroy();
    }
  }
}

TEST_F(WorldTest, CreationRunsAtOnceAndNewInstancesStepFromTheNextFrame) {
  class spawner : public probe {
   public:
    void on_step() override {
      probe::on_step();
      // Limits the spawner to one child; otherwise each update would make another.
      if (!made) {
        made = true;
        probe* c = world().create<probe>(0, 0);
        c->tag = "child";
        trace("created");
      }
    }
    bool made = false;
  };
  auto* s = w->create<spawner>(0, 0);
  s->tag = "s";
  t.clear();
  w->frame({}, false);
  EXPECT_TRUE(seen("created"));
  EXPECT_FALSE(seen("child.step"));
  t.clear();
  w->frame({}, false);
  EXPECT_TRUE(seen("child.step"));
}

TEST_F(WorldTest, RemovalLeavesQueriesAtOnceAndRunsItsHandler) {
  probe* a = make("a");
  make("b");
  w->create<derived_probe>(0, 0)->tag = "d";
  EXPECT_EQ(w->count<probe>(), 3);  // derived kinds count with their base
  EXPECT_EQ(w->count<derived_probe>(), 1);
  // Taken before the removal so that the lookup by id afterwards does not depend on the removed
  // instance.
  int id = a->id();
  a->destroy();
  EXPECT_TRUE(seen("a.destroy"));
  EXPECT_EQ(w->count<probe>(), 2);
  EXPECT_EQ(w->find(id), nullptr);
  EXPECT_EQ(w->first<probe>()->tag, "b");
  t.clear();
  w->frame({}, false);
  EXPECT_FALSE(seen("a.step"));
}

// Queries by kind answer from lists kept between changes: a walk still sees what its handler removes (skipped)
// or makes (visited, as the whole list would have it), and every query sees the list after frees and scenes.
TEST_F(WorldTest, KindQueriesFollowWhatHandlersMakeAndRemoveMidWalk) {
  make("a");
  probe* b = make("b");
  make("c");
  std::vector<std::string> walked;
  w->each<probe>([&](probe* p) {
    walked.push_back(p->tag);
    if (p->tag == "a") {
      b->destroy();
      // Asking now makes the world answer for this kind before any instance exists, so the count
      // of 1 below shows that a creation also reaches a list already in use.
      EXPECT_EQ(w->count<derived_probe>(), 0);  // a kind first asked for inside the walk
      w->create<derived_probe>(0, 0)->tag = "d";
      EXPECT_EQ(w->count<derived_probe>(), 1);
    }
  });
  EXPECT_EQ(walked, (std::vector<std::string>{"a", "c", "d"}));
  EXPECT_EQ(w->count<probe>(), 3);
  w->frame({}, false);  // b freed
  EXPECT_EQ(w->count<probe>(), 3);
  EXPECT_EQ(w->first<derived_probe>()->tag, "d");
  // The first probe is "a", the oldest. Being persistent, it alone survives the scene change,
  // while "c" and "d" are dropped.
  w->first<probe>()->persistent = true;
  w->goto_scene(1);
  w->frame({}, false);
  walked.clear();
  w->each<probe>([&](probe* p) { walked.push_back(p->tag); });
  EXPECT_EQ(walked, (std::vector<std::string>{"a", "new"}));
  EXPECT_EQ(w->first<derived_probe>(), nullptr);
}

TEST_F(WorldTest, SceneChangeAfterDrawingDropsNonPersistentWithoutRemovalHandler) {
  probe* keep = make("keep");
  keep->persistent = true;
  make("gone");
  t.clear();
  // This only requests the change. It takes effect at the end of the next frame, after drawing, so
  // the checks need that frame to run first.
  w->goto_scene(1);
  w->frame({}, true);
  EXPECT_LT(index("gone.draw"), index("new.create"));  // the old scene still drew this frame
  EXPECT_FALSE(seen("gone.destroy"));
  EXPECT_TRUE(seen("keep.scene_start"));
  EXPECT_TRUE(seen("new.scene_start"));
  EXPECT_EQ(w->scene_name(), "b");
  EXPECT_EQ(w->count<probe>(), 2);
}

TEST_F(WorldTest, DrawOrderIsByDepthLowestLastEqualDepthsInCreationOrder) {
  // Creation order is deep, top, mid1, mid2, so the expected list can come only from sorting by
  // depth, with ties kept in creation order.
  make("deep")->depth = 10;
  make("top")->depth = -5;
  make("mid1")->depth = 0;
  make("mid2")->depth = 0;
  t.clear();
  w->frame({}, true);
  std::vector<std::string> draws;
  for (auto& s : t)
    if (s.size() > 5 && s.substr(s.size() - 5) == ".draw") draws.push_back(s);
  EXPECT_EQ(draws, (std::vector<std::string>{"deep.draw", "mid1.draw", "mid2.draw", "top.draw"}));
}

TEST_F(WorldTest, PressReachesEveryInstanceUnderItAndReleaseAnywhereReachesAll) {
  probe* a = make("a", 100, 100);
  probe* b = make("b", 120, 100);
  probe* far = make("far", 500, 500);
  for (probe* p : {a, b, far}) p->sprite = 1;
  t.clear();
  // The point (110, 100) lies 10 from both a and b, well within their radius of 50, and far
  // outside the third disc. The release on the same spot therefore reaches "far" only through the
  // handler for releases anywhere.
  w->frame({ev(eng::InputType::Press, 110, 100), ev(eng::InputType::Release, 110, 100)}, false);
  EXPECT_TRUE(seen("a.press"));
  EXPECT_TRUE(seen("b.press"));
  EXPECT_FALSE(seen("far.press"));
  EXPECT_TRUE(seen("far.global_release"));
  EXPECT_FALSE(seen("far.release"));
  EXPECT_LT(index("a.press"), index("b.press"));
}

TEST_F(WorldTest, ModalInstanceAloneReceivesTouchesAndKeys) {
  probe* under = make("under", 100, 100);
  under->sprite = 1;
  probe* overlay = make("overlay");
  // The overlay has no sprite and stands at (0, 0), yet it gets the press at (100, 100): a modal
  // instance takes touches without a hit test.
  w->set_modal(overlay);
  t.clear();
  w->frame({ev(eng::InputType::Press, 100, 100), ev(eng::InputType::KeyDown)}, false);
  EXPECT_FALSE(seen("under.press"));
  EXPECT_FALSE(seen("under.key"));
  EXPECT_TRUE(seen("overlay.press"));
  EXPECT_TRUE(seen("overlay.key"));
  // Removing the modal instance also lifts the lock, with no separate call to clear it.
  overlay->destroy();
  t.clear();
  w->frame({ev(eng::InputType::KeyDown)}, false);
  EXPECT_TRUE(seen("under.key"));
}

TEST_F(WorldTest, KeysGoToTheShownKeyboardAlone) {
  make("p");
  // The keyboard must be shown before the frame runs; from then on it takes both the key and the
  // text, and the probe sees neither.
  kb.show(1, 9, 0, 2, false, false, 0);
  eng::InputEvent text = ev(eng::InputType::Text);
  text.text = "r ";
  t.clear();
  w->frame({ev(eng::InputType::KeyDown), text}, false);
  EXPECT_FALSE(seen("p.key"));
  EXPECT_EQ(kb.text(), "r ");
}

TEST_F(WorldTest, TouchAreaFollowsScaleAndShape) {
  gfx.register_image(2, eng::ImageDesc{"", 100, 40, false});
  probe* disc = make("disc", 0, 0);
  disc->sprite = 1;
  disc->image_xscale = disc->image_yscale = 0.5;  // radius 25
  EXPECT_TRUE(disc->hit(0, 24));
  // The distance is about 28.3, beyond the radius of 25, though each coordinate alone is within
  // it.
  EXPECT_FALSE(disc->hit(20, 20));  // inside the square, outside the disc
  probe* bar = make("bar", 0, 0);
  bar->sprite = 2;
  EXPECT_TRUE(bar->hit(49, 19));
  // A quarter turn swaps the half extents from 50 by 20 to 20 by 50, so (49, 0) falls outside and
  // (0, 49) inside.
  bar->image_angle = 90;  // stood on end
  EXPECT_FALSE(bar->hit(49, 0));
  EXPECT_TRUE(bar->hit(0, 49));
}

}  // namespace

namespace {
// Has the same layout as upper_part, so only the type can tell the two apart.
struct lower_part {
  int n = 0;
};
struct upper_part {
  int n = 0;
};
}  // namespace

// Each layer's part is found by its type alone, whatever other parts the world carries; a part put in again replaces
// the old one; one never put in stops the program rather than be played on.
TEST(StateParts, EachTypeFindsItsOwnPart) {
  eng::StateParts parts;
  EXPECT_FALSE(parts.has<lower_part>());
  lower_part lower{1};
  upper_part upper{2}, fresh{3};
  parts.put(&upper);
  EXPECT_FALSE(parts.has<lower_part>());
  parts.put(&lower);
  // Comparing addresses shows that the part itself is handed back, not a copy; a part must
  // therefore outlive its use through the container.
  EXPECT_EQ(&parts.get<lower_part>(), &lower);
  EXPECT_EQ(parts.get<upper_part>().n, 2);
  parts.put(&fresh);
  EXPECT_EQ(parts.get<upper_part>().n, 3);
  EXPECT_EQ(parts.get<lower_part>().n, 1);
  // The statement runs in a child process, so the test itself goes on after the stop. The text
  // must appear in the child's error output.
  EXPECT_DEATH(eng::StateParts().get<lower_part>(), "asked for before set-up");
}
