// The game without a mouse: the focus ring's order on every page and dialog, Enter as a touch, arrow-key play on
// the field, P for pause, and a game pad's buttons through the same keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/menu_pages.h"
#include <algorithm>
#include <cmath>
#include <set>

#include "puzzle/game_controller.h"
#include "puzzle/hints.h"
#include "puzzle/rounds.h"
#include "puzzle/token.h"
#include "kit/focus_ring.h"
#include "kit/widgets.h"
#include "support/game_harness.h"
#include "screens/menu.h"
#include "screens/menu_buttons.h"

namespace {

using eng::Key;
using tx_test::GameHarness;

tx::focus_ring* ring(GameHarness& h) { return h.w().first<tx::focus_ring>(); }

std::string focused_kind(GameHarness& h) {
  tx::Obj* o = ring(h)->current();
  return o ? o->kind().name : "";
}

// The kinds Tab visits from the first until it comes round again.
std::vector<std::string> tab_order(GameHarness& h, Key k = Key::Tab) {
  std::vector<std::string> kinds;
  std::vector<int> ids;
  if (!ring(h)->current()) h.key(k);  // shows the ring on the first widget
  for (int i = 0; i < 40; ++i) {
    if (i > 0) h.key(k);
    const int id = ring(h)->focused;
    if (!ids.empty() && id == ids.front()) break;
    ids.push_back(id);
    kinds.push_back(focused_kind(h));
  }
  return kinds;
}

// Presses Tab until the ring rests on a widget of this kind; false if it never does.
bool focus_on(GameHarness& h, const std::string& kind) {
  for (int i = 0; i < 40; ++i) {
    if (focused_kind(h) == kind) return true;
    h.key(Key::Tab);
  }
  return false;
}

class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    h.start();
    ASSERT_TRUE(h.run_until_scene("rm_menu"));
    h.run(60);
  }
  // Enter on a page button: its press animation, then the page fade, then the new page settles.
  void press_and_settle(const std::string& kind) {
    ASSERT_TRUE(focus_on(h, kind)) << kind;
    h.key(Key::Enter);
    h.run(90);
  }
  GameHarness h;
};

TEST_F(Keyboard, EveryPageAndDialogHasItsOrder) {
  using V = std::vector<std::string>;
  EXPECT_EQ(tab_order(h), (V{"mb_play", "mb_daily", "mb_stats", "mb_exit", "mb_vorn", "mb_help", "mb_rate", "mb_podium",
                            "mb_settings"}));
  // Shift+Tab runs the same ring the other way, and Up and Down are Shift+Tab and Tab.
  h.key(Key::BackTab);
  EXPECT_EQ(focused_kind(h), "mb_settings");
  h.key(Key::Down);
  EXPECT_EQ(focused_kind(h), "mb_play");
  h.key(Key::Up);
  EXPECT_EQ(focused_kind(h), "mb_settings");

  press_and_settle("mb_settings");
  EXPECT_EQ(h.g().current_menu, 1);
  EXPECT_EQ(tab_order(h), (V{"msw_sfx", "msw_mus", "msw_token", "msw_token", "msw_token", "msw_pal", "msw_pal",
                             "msw_pal", "msw_value", "msw_value", "msw_value", "mb_backmain"}));
  press_and_settle("mb_backmain");
  press_and_settle("mb_help");
  EXPECT_EQ(h.g().current_menu, 6);
  // On the first how-to page the previous-page button is dimmed, so the ring passes it by.
  EXPECT_EQ(tab_order(h), (V{"howto_pagenext", "mb_backmain"}));
  press_and_settle("howto_pagenext");
  EXPECT_EQ(h.screens().page, 1);
  // The ring stays on the button pressed, so Enter keeps turning pages; the back button is now in the order.
  EXPECT_EQ(tab_order(h), (V{"howto_pagenext", "mb_backmain", "howto_pageback"}));
  press_and_settle("mb_backmain");
  press_and_settle("mb_podium");
  EXPECT_EQ(h.g().current_menu, 2);
  EXPECT_EQ(tab_order(h), (V{"mb_select_leaderboard", "mb_select_leaderboard", "mb_select_leaderboard",
                             "mb_hiscores_select", "mb_hiscores_select", "mb_reset_hiscores", "mb_backmain"}));
  press_and_settle("mb_backmain");
  press_and_settle("mb_stats");
  EXPECT_EQ(h.g().current_menu, 7);
  EXPECT_EQ(tab_order(h), (V{"stats_back", "stats_next", "mb_backmain"}));
  press_and_settle("stats_next");
  EXPECT_EQ(h.g().current_menu, 7) << "turning the page to the next mode stays on it";
  press_and_settle("mb_backmain");

  // The leave dialog: only its two buttons, the ring on "no" first, and Enter on "no" closes it.
  press_and_settle("mb_exit");
  ASSERT_EQ(h.w().count<tx::confirm>(), 1);
  EXPECT_EQ(tab_order(h), (V{"confirm_no", "confirm_yes"}));
  ASSERT_TRUE(focus_on(h, "confirm_no"));
  h.key(Key::Enter);
  h.run(90);
  EXPECT_EQ(h.w().count<tx::confirm>(), 0);
  EXPECT_EQ(h.g().current_menu, 0);
}

TEST_F(Keyboard, EnterPressesLikeATouchAndATouchHidesTheRing) {
  h.key(Key::Tab);
  EXPECT_EQ(ring(h)->shown, 1);
  ASSERT_TRUE(focus_on(h, "mb_settings"));
  h.key(Key::Enter);
  // The normal press animation: the button swells and input waits.
  auto* b = h.w().first(tx::mb_settings);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->activated, 1);
  EXPECT_EQ(h.g().active, 0);
  h.run(10);
  EXPECT_EQ(focused_kind(h), "mb_settings");  // the ring stays on it through the animation and the fade
  h.run(80);
  EXPECT_EQ(h.g().current_menu, 1);
  EXPECT_EQ(ring(h)->shown, 1);
  EXPECT_EQ(focused_kind(h), "msw_sfx");  // a new page starts at its first widget
  h.tap(5, 5);
  EXPECT_EQ(ring(h)->shown, 0);
}

// A free token under the ring, or the draw token.
tx::token* focused_token(GameHarness& h) { return dynamic_cast<tx::token*>(ring(h)->current()); }

TEST_F(Keyboard, AWholeGameByKeysAlone) {
  // Play, the round's start button, then tokens picked with the arrows and Enter until the game ends.
  ASSERT_EQ(focused_kind(h), "");
  h.key(Key::Enter);  // the first Enter only shows the ring, on the play disc
  EXPECT_EQ(focused_kind(h), "mb_play");
  h.key(Key::Enter);
  ASSERT_TRUE(h.run_until_scene("rm_playground", 600));
  h.run(120);
  ASSERT_TRUE(focus_on(h, "gb_start"));
  h.key(Key::Enter);
  h.run(60);
  tx::game* c = h.w().first<tx::game>();
  ASSERT_NE(c, nullptr);

  // Arrows reach only free tokens and the draw token, and Enter toggles the one under the ring.
  h.key(Key::Right);
  tx::token* t = focused_token(h);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->focusable());
  std::vector<int> seen;
  for (Key k : {Key::Right, Key::Down, Key::Left, Key::Up, Key::Right, Key::Down}) {
    h.key(k);
    if (tx::token* f = focused_token(h)) {
      EXPECT_TRUE(f->focusable()) << f->my_number;
      seen.push_back(int(f->my_number));
    }
  }
  EXPECT_GT(std::set<int>(seen.begin(), seen.end()).size(), 1u) << "the arrows moved nowhere";

  // P pauses, and the pause dialog answers by keys too.
  h.key(Key::P);
  h.run(10);
  ASSERT_EQ(h.w().count<tx::confirm>(), 1);
  ASSERT_TRUE(focus_on(h, "confirm_no"));
  h.key(Key::Enter);
  h.run(40);
  EXPECT_EQ(h.w().count<tx::confirm>(), 0);

  // Every free token in turn, Enter on each, until the board or the game is done; a sum that reaches the target
  // clears tokens, and the draw token deals when nothing else is left.
  const double score_before = h.puzzle().score;
  for (int step = 0; step < 3000 && h.w().scene_name() == "rm_playground"; ++step) {
    if (tx::Obj* ok = h.w().first(tx::gb_ok); ok && ok->focusable()) {
      ASSERT_TRUE(focus_on(h, "gb_ok"));
      h.key(Key::Enter);
      h.run(60);
      continue;
    }
    if (tx::Obj* st = h.w().first(tx::gb_start); st && st->focusable()) {
      ASSERT_TRUE(focus_on(h, "gb_start"));
      h.key(Key::Enter);
      h.run(60);
      continue;
    }
    h.key(step % 7 == 3 ? Key::Down : Key::Right);
    if (!focused_token(h)) h.key(Key::Right);
    h.key(Key::Enter);
    h.run(3, false);
  }
  EXPECT_GT(h.puzzle().score, score_before);
  ASSERT_TRUE(h.run_until_scene("rm_menu", 600));
  h.run(60);
  ASSERT_EQ(h.g().current_menu, double(tx::kPageEndOfGame));

  // The end page: the name typed into its box, then on to the main page.
  ASSERT_TRUE(focus_on(h, "textbox_name"));
  h.key(Key::Enter);
  EXPECT_TRUE(h.rt->keyboard.visible());
  h.rt->keyboard.type("Kay");
  h.key(Key::Enter);  // the keyboard's return
  h.run(5);
  EXPECT_FALSE(h.rt->keyboard.visible());
  EXPECT_EQ(h.scores().name, "Kay");
  ASSERT_TRUE(focus_on(h, "mb_nexttomain"));
  h.key(Key::Enter);
  h.run(120);
  EXPECT_EQ(h.g().current_menu, double(tx::kPageMain));
}

// Enter at once on each dialog whose yes throws something away answers no: the program, the tables and the game
// are all still there, and the ring is back where it was.
TEST_F(Keyboard, DialogsOpenWithTheRingOnNo) {
  press_and_settle("mb_exit");
  ASSERT_EQ(h.w().count<tx::confirm>(), 1);
  EXPECT_EQ(focused_kind(h), "confirm_no");
  h.key(Key::Enter);
  h.run(90);
  EXPECT_EQ(h.w().count<tx::confirm>(), 0);
  EXPECT_FALSE(h.w().ending());
  EXPECT_EQ(focused_kind(h), "mb_exit");

  press_and_settle("mb_podium");
  const double best = h.scores().lhs[0].real(1, 0);
  press_and_settle("mb_reset_hiscores");
  ASSERT_EQ(h.w().count<tx::confirm>(), 1);
  EXPECT_EQ(focused_kind(h), "confirm_no");
  h.key(Key::Enter);
  h.run(90);
  EXPECT_EQ(h.w().count<tx::confirm>(), 0);
  EXPECT_EQ(h.scores().lhs[0].real(1, 0), best);
  press_and_settle("mb_backmain");

  press_and_settle("mb_play");
  ASSERT_TRUE(h.run_until_scene("rm_playground", 600));
  h.run(120);
  ASSERT_EQ(focused_kind(h), "gb_start");
  h.key(Key::Enter);
  h.run(60);
  h.key(Key::P);
  h.run(10);
  ASSERT_EQ(h.w().count<tx::confirm>(), 1);
  EXPECT_EQ(focused_kind(h), "confirm_no");
  h.key(Key::Enter);
  h.run(60);
  EXPECT_EQ(h.w().count<tx::confirm>(), 0);
  EXPECT_EQ(h.w().scene_name(), "rm_playground");
  EXPECT_NE(h.w().first<tx::game>(), nullptr);
}

// Panels' own buttons take the ring as they appear, and a sum leaves it on the free token nearest the last one
// picked, not on the pause button.
TEST_F(Keyboard, PanelsTakeTheRingAndASumLeavesItNearby) {
  h.key(Key::Enter);
  h.key(Key::Enter);
  ASSERT_TRUE(h.run_until_scene("rm_playground", 600));
  h.run(120);
  EXPECT_EQ(focused_kind(h), "gb_start") << "the round panel's button, without a key pressed";
  h.key(Key::Enter);
  h.run(60);
  tx::game* c = h.w().first<tx::game>();
  ASSERT_NE(c, nullptr);

  int sums = 0;
  for (int tries = 0; tries < 40 && sums < 3; ++tries) {
    const double found = tx::search_for_hint(h.w());
    std::vector<tx::token*> picks;
    h.w().each<tx::token>([&](tx::token* t) {
      if (tx::truth(t->bright) && t->focusable()) picks.push_back(t);
    });
    if (found != 1) {  // tokens still moving, or only the draw token left to press
      for (tx::token* t : picks) {
        ring(h)->focused = t->id();
        h.key(Key::Enter);
      }
      h.run(40);
      continue;
    }
    ASSERT_FALSE(picks.empty());
    ++sums;
    const double score = h.puzzle().score;
    double lx = 0, ly = 0;
    for (tx::token* t : picks) {
      ring(h)->focused = t->id();
      lx = t->x;
      ly = t->y;
      h.key(Key::Enter);
    }
    h.run(60);  // the board at rest again
    EXPECT_GT(h.puzzle().score, score) << "the sum cleared";
    tx::token* now = focused_token(h);
    ASSERT_NE(now, nullptr) << "ring on " << focused_kind(h);
    double nearest = 1e9;
    for (tx::Obj* o : ring(h)->targets(true))
      nearest = std::min(nearest, std::hypot(o->x - lx, o->y - ly));
    EXPECT_LE(std::hypot(now->x - lx, now->y - ly), nearest + 1);
  }
  EXPECT_EQ(sums, 3);

  // The clock runs out: the panel's OK button has the ring.
  c->time = 1;
  for (int i = 0; i < 600 && !h.w().first(tx::gb_ok); ++i) h.run(1);
  ASSERT_NE(h.w().first(tx::gb_ok), nullptr);
  for (int i = 0; i < 120 && focused_kind(h) != "gb_ok"; ++i) h.run(1);
  EXPECT_EQ(focused_kind(h), "gb_ok");
}

TEST_F(Keyboard, PadButtonsAreTheirKeys) {
  EXPECT_EQ(eng::key_from_pad_button("a"), Key::Enter);
  EXPECT_EQ(eng::key_from_pad_button("b"), Key::Back);
  EXPECT_EQ(eng::key_from_pad_button("start"), Key::P);
  EXPECT_EQ(eng::key_from_pad_button("dpad_down"), Key::Down);
  EXPECT_EQ(eng::key_from_pad_button("x"), Key::None);
}

}  // namespace
