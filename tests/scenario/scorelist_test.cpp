// The score page in the headless game: canvas redraw rules, row marking, scrolling with inertia and bar, reset.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/gfx.h"
#include "kit/focus_ring.h"
#include "kit/transitions.h"
#include "scores/hiscores.h"
#include "scores/leaderboard.h"
#include "scores/scorelist.h"
#include "scores/scroll.h"
#include "base/messages.h"
#include "base/settings_store.h"
#include "support/game_harness.h"
#include "screens/menu_buttons.h"
#include "puzzle/state.h"

namespace {

using tx_test::GameHarness;

// Adds up the live instances of three transition kinds, so one of them is enough for true. The
// word class makes lookup take the type even where a function of the same name would hide it.
bool fading(eng::World& w) {
  return w.count<tx::rt_fade_to>() + w.count<class tx::rt_fade_in>() + w.count<class tx::rt_fade_colour>() > 0;
}

// Steps frame by frame until input is unlocked and no fade is left. After 300 frames it gives up
// without reporting a failure, so a test that depends on the settled state has to assert it.
void settle(GameHarness& h) {
  for (int i = 0; i < 300 && (h.g().active != 1 || fading(h.w())); ++i) h.run(1, true);
}

// gtest builds a new fixture object for each test, so scores, settings and the open page start
// afresh every time. The lambda fills in the options because the harness takes them on
// construction.
struct ScorePage : ::testing::Test {
  GameHarness h{[] {
    eng::Options o;
    o.offline = true;  // the leaderboard's state is set by each test
    o.scene = "rm_menu";
    return o;
  }()};

  // A fatal failure here keeps the test body from running, so no test starts on a menu that was
  // not reached.
  void SetUp() override {
    h.start();
    ASSERT_TRUE(h.run_until_scene("rm_menu"));
    settle(h);
  }
  // Opens page 2 with the given mode set beforehand, since the list picks its first table from it.
  // One frame runs before settle, which would return at once if the change had not yet begun. A
  // failed assertion leaves only this helper, not the calling test.
  void open(double mode = 3) {
    h.puzzle().game_mode = mode;
    tx::menu_fade(h.w(), 2);
    h.run(1, true);
    settle(h);
    ASSERT_NE(list(), nullptr);
    h.run(1, true);
  }
  tx::scorelist* list() { return h.w().first<tx::scorelist>(); }
  tx::scroll* area() { return list()->area(); }
  // Counts instances in the order each() visits them and returns null when there are n or fewer.
  // The walk goes on after the hit; passing a kind narrows the search to one row of a family.
  template <class T>
  T* nth(int n, const eng::KindInfo& kind = T::kind_info()) {
    T* found = nullptr;
    int i = 0;
    h.w().each<T>(kind, [&](T* t) {
      if (i++ == n) found = t;
    });
    return found;
  }
  void frame(std::vector<eng::InputEvent> in = {}) { h.rt->frame(in, true); }
  // Takes room coordinates, subtracts the view's origin for the event, and runs one frame per
  // event. Consecutive calls are therefore consecutive frames, which the momentum checks rely on.
  void touch(eng::InputType t, double x, double y) {
    eng::InputEvent e;
    e.type = t;
    e.x = x - h.w().view.x;
    e.y = y - h.w().view.y;
    frame({e});
  }
  // Taps the n-th instance of a kind and waits for its press animation.
  template <class T>
  void tap_only(int n = 0, const eng::KindInfo& kind = T::kind_info()) {
    // Runs a fixed 22 frames and does not wait for input to unlock. The reset button needs this:
    // its dialog holds active at 0, and settle would spend all its 300 frames there.
    T* b = nth<T>(n, kind);
    ASSERT_NE(b, nullptr);
    h.rt->tap(b->x - h.w().view.x, b->y - h.w().view.y, true);
    h.run(22, true);
  }
  template <class T>
  void tap_on(int n = 0) {
    tap_only<T>(n);
    settle(h);
  }
  // The same for a row of a family of kinds.
  template <class T>
  void tap_on(const eng::RowKind<T>& row) {
    tap_only<T>(0, row);
    settle(h);
  }
  // The online list with the three tables fetched.
  void online() {
    // Set before the tap, so the online list finds its tables already fetched and shows rows, not
    // the message. Button 1 is the online list, button 0 the local one.
    h.scores().connected = 1;
    tap_on<tx::mb_hiscores_select>(1);
    ASSERT_EQ(list()->list, 1);
    h.run(1, true);
  }
};

TEST_F(ScorePage, PageHoldsItsKindsAndOpensOnTheModesLocalTable) {
  open(2);
  eng::World& w = h.w();
  EXPECT_EQ(list()->game_mode, 3) << "mode 2 shows mode 3's table";
  EXPECT_EQ(list()->list, 0);
  EXPECT_EQ(w.count<tx::mb_hiscores_select>(), 2);
  EXPECT_EQ(w.count<tx::mb_select_leaderboard>(), 3);
  EXPECT_EQ(w.count<tx::mb_reset_hiscores>(), 1);
  EXPECT_EQ(w.count(tx::mb_backmain), 1);
  EXPECT_EQ(w.count<tx::scroll>(), 1);
  EXPECT_EQ(w.count<tx::scroll_ctrl>(), 1);
  // The buttons stand in the order A, C, TA, which is not the order of the mode numbers: index 1
  // is mode 3 and index 2 is mode 1. Later tests choose a table by this index.
  const char* labels[] = {"A", "C", "TA"};
  const double modes[] = {0, 3, 1};
  for (int i = 0; i < 3; ++i) {
    tx::mb_select_leaderboard* b = nth<tx::mb_select_leaderboard>(i);
    EXPECT_EQ(b->label, labels[i]);
    EXPECT_EQ(b->mode, modes[i]);
    // Spaced 125 apart around the middle: in a view 640 wide they sit 195, 320 and 445 from its
    // left edge.
    EXPECT_EQ(b->x, w.view.x + w.view.w / 2 + (i - 1) * 125);
    EXPECT_EQ(b->y, w.view.y + w.view.h - 200) << "portrait: 200 above the bottom";
    // The button of the shown table is the large one at 1.1; here that is the middle one, mode 3,
    // although mode 2 was asked for.
    EXPECT_EQ(b->size_base, modes[i] == 3 ? 1.1 : 0.7);
  }
  EXPECT_EQ(nth<tx::mb_hiscores_select>(0)->x, w.view.x + 75);
  EXPECT_EQ(nth<tx::mb_hiscores_select>(1)->x, w.view.x + 200);
  // 640 x 960: the list is 590 wide and 380 high, centred; all ten local rows fit, so nothing scrolls.
  EXPECT_EQ(list()->list_w, 590);
  EXPECT_EQ(list()->list_h, 380);
  EXPECT_EQ(list()->list_top, w.view.y + 480 - 190);
  EXPECT_EQ(area()->max_y_scroll, 0) << "never below 0 when every row fits";
  EXPECT_EQ(area()->width, 590);
}

// The redraw counter only grows, so each step compares it with n, and ++n demands exactly one more
// draw. Steps that expect the same n prove that nothing was drawn.
TEST_F(ScorePage, CanvasIsRedrawnOnlyWhenTheShownPartChanges) {
  open();
  tx::scorelist* sl = list();
  long long n = sl->redraws();
  h.run(10, true);
  EXPECT_EQ(sl->redraws(), n) << "steady page";

  h.scores().connected = -1;
  h.run(3, true);
  EXPECT_EQ(sl->redraws(), n) << "the local list ignores the leaderboard";

  h.w().gfx().lose_canvases();
  h.run(1, true);
  EXPECT_EQ(sl->redraws(), ++n) << "canvas lost";

  online();
  // Read again after the switch, because this test does not pin how many draws going online takes.
  n = sl->redraws();
  EXPECT_EQ(area()->y_offset, 0);
  EXPECT_EQ(sl->max_values, 99);
  // The range is the height of the 99 rows less the 380 that are visible, so the last row stops at
  // the list's bottom edge.
  EXPECT_EQ(area()->max_y_scroll, 99 * sl->row_height() - 380);
  // Scrolling within the rows the canvas holds moves the part shown and draws nothing again.
  eng::Gfx& gr = h.w().gfx();
  // A point 2 in from the left edge and half a row down, in the middle of the top row shown. After
  // scrolling by one row the same point lies in row 1.
  const int px = int(sl->list_left + 2), py = int(sl->list_top + sl->row_height() / 2);
  eng::Colour at_top, one_down;
  ASSERT_TRUE(gr.read_pixel(px, py, at_top));
  area()->y_offset = sl->row_height();
  h.run(1, true);
  EXPECT_EQ(sl->redraws(), n);
  ASSERT_TRUE(gr.read_pixel(px, py, one_down));
  EXPECT_FALSE(at_top == one_down) << "the banded row 1 moved to the top";
  // Far down, the rows in view leave the window: drawn again around them.
  const double far = (sl->window_first() + sl->window_rows()) * sl->row_height();
  area()->y_offset = far;
  h.run(1, true);
  EXPECT_EQ(sl->redraws(), ++n);
  EXPECT_EQ(sl->prev_offset, far);
  // The new window has to start at or above the top visible row and end beyond the row cut by the
  // bottom edge. The second test is strict because first plus count is one past the last row held.
  EXPECT_LE(sl->window_first(), int(far / sl->row_height()));
  EXPECT_GT(sl->window_first() + sl->window_rows(), int((far + sl->list_h) / sl->row_height()));
  h.run(3, true);
  EXPECT_EQ(sl->redraws(), n);

  h.scores().connected = -1;  // a fetch started: the message, scrolled to the top
  h.run(1, true);
  EXPECT_EQ(sl->redraws(), ++n);
  EXPECT_EQ(area()->y_offset, 0);
  EXPECT_EQ(sl->global_connection, -1);
  h.scores().connected = 1;  // the rows come back by themselves
  h.run(1, true);
  EXPECT_EQ(sl->redraws(), ++n);

  h.w().view.h = 700;  // a smaller view: a smaller list
  h.run(1, true);
  EXPECT_EQ(sl->list_h, 290 + 60);
  // Only a lower bound: the new size must cause a draw, but more than one is allowed.
  EXPECT_GE(sl->redraws(), n + 1);
}

// The mark needs the last result's score, name and mode to agree with the shown table. Each case
// after the first breaks one of the three and expects -1, no row marked.
TEST_F(ScorePage, OwnRowIsMarkedOnceAndOnlyForTheLastResult) {
  tx::puzzle::State& ps = h.puzzle();
  tx::scores::State& ss = h.scores();
  ps.game_mode = 3;
  ps.extra_data = 2;
  ss.name = "Me";
  ps.score = 55;
  // Five rows of the local table score more than 55, so the two equal entries take rows 5 and 6,
  // and only row 5 may be marked.
  tx::insert_hiscore(h.w());
  tx::insert_hiscore(h.w());  // the same name and score twice
  struct Case {
    const char* what;
    double score;
    std::string last_name;
    double mode;
    int marked;
  } cases[] = {
      {"first of two equal rows", 55, "Me", 3, 5},
      {"no game played", 0, "Me", 3, -1},
      {"another player's name", 55, "You", 3, -1},
      {"another mode's table", 55, "Me", 0, -1},
  };
  open(3);
  for (const Case& c : cases) {
    ps.score = c.score;
    ss.last_name = c.last_name;
    list()->game_mode = c.mode;
    // No real offset is negative, so -1 never matches the current one and forces a redraw. Without
    // it the canvas could stay as it was and marked_row would still tell of the previous case.
    list()->prev_offset = -1;
    h.run(1, true);
    EXPECT_EQ(list()->marked_row(), c.marked) << c.what;
  }
}

TEST_F(ScorePage, NamesAreDrawnEscapedAndShortenedToFit) {
  open();
  h.scores().connected = 1;
  const std::string wide = "W" + std::string(60, 'w');
  // The text holds three fields per row, name first and score second. It is parsed before the page
  // goes online, so the names are there when the online list is drawn.
  tx::parse_global_highscores(h.w(), "|a#b|90|1|" + wide + "|80|1|\\#|70|1", "|", 0);
  online();
  tx::scorelist* sl = list();
  EXPECT_EQ(sl->drawn_name(0), "a\\#b") << "a '#' in a name is no line break";
  // The stored name is a backslash and a '#'. One more backslash goes in front of the '#', which
  // gives two backslashes and the '#'.
  EXPECT_EQ(sl->drawn_name(2), "\\\\#");
  const std::string& cut = sl->drawn_name(1);
  eng::Gfx& gr = h.w().gfx();
  // text_width measures in the current font, so the list's own font has to be set before comparing
  // with the 300 limit.
  gr.set_font(sl->font);
  // Together these checks pin the longest prefix that fits: the cut name is within 300, it is a
  // true beginning of the name, and one more character would exceed the limit.
  EXPECT_LE(gr.text_width(cut), 300);
  EXPECT_LT(cut.size(), wide.size());
  EXPECT_EQ(wide.compare(0, cut.size(), cut), 0) << "characters go from its end";
  EXPECT_GT(gr.text_width(wide.substr(0, cut.size() + 1)), 300) << "no more than needed";
}

TEST_F(ScorePage, FlickKeepsScrollingAtHalfSpeedSlowingByOnePixel) {
  open();
  online();
  tx::scroll* s = area();
  const double x = 320, y0 = list()->list_top + 200;
  touch(eng::InputType::Press, x, y0);
  touch(eng::InputType::Move, x, y0 - 30);
  touch(eng::InputType::Move, x, y0 - 60);
  EXPECT_EQ(s->y_offset, 60);
  // Half of the last frame's travel: the finger moved 30, so 15 is stored. The offset itself
  // follows the finger in full, 30 and 30 making 60.
  EXPECT_EQ(s->momentum2, 15);
  EXPECT_EQ(s->scrolldir2, 1);
  std::vector<double> steps;
  double last = s->y_offset;
  touch(eng::InputType::Release, x, y0 - 60);
  for (int i = 0; i < 20; ++i) {
    // The first step is measured right after the release frame, so that frame already moves by 15.
    // The steps down to 1 add up to 120, and the list comes to rest at 180.
    steps.push_back(s->y_offset - last);
    last = s->y_offset;
    frame();
  }
  const std::vector<double> want = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0};
  EXPECT_EQ(steps, want);

  // A finger that stops before lifting leaves no inertia; one held still outside changes nothing.
  touch(eng::InputType::Press, x, y0);
  touch(eng::InputType::Move, x, y0 + 30);
  // The second move to the same point is a frame without travel, which brings the momentum to 0
  // before the release.
  touch(eng::InputType::Move, x, y0 + 30);
  touch(eng::InputType::Release, x, y0 + 30);
  const double stopped = s->y_offset;
  h.run(5, true);
  EXPECT_EQ(s->y_offset, stopped);
  // By now last is the resting offset, and pulling the finger down by 30 takes the list back by as
  // much: 180 becomes 150.
  EXPECT_EQ(stopped, last - 30);
}

TEST_F(ScorePage, DragsFromOutsideLockedInputAndWheel) {
  open();
  online();
  tx::scroll* s = area();
  const double x = 320, inside = list()->list_top + 200;
  touch(eng::InputType::Press, x, list()->list_top - 40);  // on the headings, outside the area
  // The later moves lie well inside the area; where the press fell decides whether they count.
  touch(eng::InputType::Move, x, inside);
  touch(eng::InputType::Move, x, inside - 50);
  touch(eng::InputType::Release, x, inside - 50);
  h.run(3, true);
  EXPECT_EQ(s->y_offset, 0) << "a drag that starts outside does not scroll";

  // Momentum is set by hand so that the lock has something to hold back: neither the drag nor
  // these 10 may move the offset.
  s->momentum2 = 10;
  s->scrolldir2 = 1;
  h.g().active = 0;
  touch(eng::InputType::Press, x, inside);
  touch(eng::InputType::Move, x, inside - 50);
  touch(eng::InputType::Release, x, inside - 50);
  EXPECT_EQ(s->y_offset, 0) << "locked input: no drag";
  EXPECT_EQ(s->momentum2, 10) << "and the inertia waits";

  eng::InputEvent wheel;
  wheel.type = eng::InputType::Wheel;
  wheel.steps = 2;
  frame({wheel});
  EXPECT_EQ(s->y_offset, 50) << "the wheel works while input is locked";
  wheel.steps = -3;
  // Two steps gave 50, so a step is 25; three back from 50 would reach -25 and is held at 0.
  frame({wheel});
  EXPECT_EQ(s->y_offset, 0);
  h.g().active = 1;
  // Cleared along with the unlocking, or the inertia held back so far would run and blur the
  // wheel's result.
  s->momentum2 = 0;
  // Ten short of the end, less than one wheel step of 25, so the next step has to be cut off at
  // the limit.
  s->y_offset = s->max_y_scroll - 10;
  wheel.steps = 1;
  frame({wheel});
  EXPECT_EQ(s->y_offset, s->max_y_scroll);
}

TEST_F(ScorePage, DraggingTheThumbFromTopToBottomCoversTheWholeRange) {
  open();
  online();
  tx::scroll* s = area();
  h.run(1, true);
  tx::scroll_ctrl* bar = h.w().first<tx::scroll_ctrl>();
  ASSERT_NE(bar, nullptr);
  // The thumb takes the same share of the track as the visible part takes of the whole content,
  // whose height is the scroll range plus the area's height.
  const double hgt = s->height, thumb = hgt * hgt / (s->max_y_scroll + hgt);
  EXPECT_NEAR(bar->thumb_h, thumb, 1e-9);
  EXPECT_EQ(bar->thumb_w, 0);
  // The middle of the thumb when the list is at its top, 15 to the right of the area.
  const double bx = s->x + s->width + 15, top = s->y + thumb / 2;
  touch(eng::InputType::Press, bx, top);
  EXPECT_EQ(bar->held, 1);
  // The thumb can travel only hgt - thumb, so half of that distance stands for half of the scroll
  // range.
  touch(eng::InputType::Move, bx, top + (hgt - thumb) / 2);
  EXPECT_NEAR(s->y_offset, s->max_y_scroll / 2, 1e-6);
  touch(eng::InputType::Move, bx, top + (hgt - thumb));
  EXPECT_NEAR(s->y_offset, s->max_y_scroll, 1e-6);
  touch(eng::InputType::Move, bx, top + hgt);
  EXPECT_EQ(s->y_offset, s->max_y_scroll) << "limited at the end";
  touch(eng::InputType::Release, bx, top + hgt);
  EXPECT_EQ(bar->held, 0);

  // Locked input stops the area, not the bar.
  h.g().active = 0;
  // With the list at its end the thumb's middle is here; the drag back to top then covers the full
  // travel and ends at 0.
  touch(eng::InputType::Press, bx, top + hgt - thumb);
  touch(eng::InputType::Move, bx, top);
  EXPECT_NEAR(s->y_offset, 0, 1e-6);
  touch(eng::InputType::Release, bx, top);
  // Unlocked again before the next tap, since settle waits for active to be 1.
  h.g().active = 1;

  // With nothing to scroll there is no bar to grab.
  tap_on<tx::mb_hiscores_select>(0);
  h.run(1, true);
  EXPECT_EQ(bar->thumb_h, 0);
  touch(eng::InputType::Press, bx, top);
  EXPECT_EQ(bar->held, 0);
  touch(eng::InputType::Release, bx, top);
}

TEST_F(ScorePage, TableAndListButtonsSwitchScrollToTopAndRefresh) {
  open();
  online();
  area()->y_offset = 100;
  h.run(1, true);
  tap_on<tx::mb_select_leaderboard>(0);  // "A": mode 0
  EXPECT_EQ(list()->game_mode, 0);
  EXPECT_EQ(area()->y_offset, 0);
  EXPECT_EQ(nth<tx::mb_select_leaderboard>(0)->size_base, 1.1);
  EXPECT_EQ(h.scores().connected, 1) << "another table: no fetch";
  tap_on<tx::mb_select_leaderboard>(0);  // the shown table again, online: all three fetched again
  EXPECT_EQ(h.scores().connected, -1);
  // Put back to 1 so that the next tap has a change to -1 to show; the frame lets the list take up
  // its rows again.
  h.scores().connected = 1;
  h.run(1, true);
  tap_on<tx::mb_hiscores_select>(1);  // the shown online list again: fetched again
  EXPECT_EQ(h.scores().connected, -1);
  h.scores().connected = 1;
  tap_on<tx::mb_hiscores_select>(0);
  EXPECT_EQ(list()->list, 0);
  EXPECT_EQ(h.scores().connected, 1);
  EXPECT_EQ(h.w().count<tx::online_hs_retr>(), 0) << "offline, every retriever went at once";
}

TEST_F(ScorePage, TheOnlineListScrollsByKeysWithTheRingOnIt) {
  open();
  online();
  tx::focus_ring* ring = h.w().first<tx::focus_ring>();
  // Tabs on for at most 12 stops; current() may be null while nothing is focused, so it is tested
  // before use.
  for (int i = 0; i < 12 && !(ring->current() && ring->current()->is<tx::scorelist>()); ++i) h.key(eng::Key::Tab);
  ASSERT_TRUE(ring->current() && ring->current()->is<tx::scorelist>()) << "the list is a stop of the ring";
  const double row = list()->row_height(), end = area()->max_y_scroll;
  // A page is the number of whole rows that fit, so a row cut by the bottom edge is not skipped by
  // PageDown.
  const double page = std::floor(list()->list_h / row) * row;
  // Guards the table below: with a shorter list PageDown from row 1 would hit the end and its
  // expected offset would be wrong.
  ASSERT_GT(end, 2 * page);
  struct Step {
    eng::Key key;
    double offset;
  };
  // Each offset builds on the step before. The second PageUp starts from one row, less than a
  // page, and stops at 0; PageDown at the end stays there, and neither may move the ring on.
  const Step steps[] = {{eng::Key::Down, row},          {eng::Key::Down, 2 * row},       {eng::Key::Up, row},
                        {eng::Key::PageDown, row + page}, {eng::Key::PageUp, row},         {eng::Key::PageUp, 0},
                        {eng::Key::End, end},           {eng::Key::PageDown, end},       {eng::Key::Home, 0}};
  for (const Step& s : steps) {
    h.key(s.key);
    EXPECT_EQ(area()->y_offset, s.offset) << eng::key_name(s.key);
    EXPECT_TRUE(ring->current()->is<tx::scorelist>()) << eng::key_name(s.key);
  }
  // At an end the arrow moves the ring on, so a pad's d-pad is never stuck in the list.
  h.key(eng::Key::Up);
  EXPECT_EQ(area()->y_offset, 0);
  EXPECT_FALSE(ring->current()->is<tx::scorelist>());
  // The local list has nothing to scroll and is no stop.
  tap_on<tx::mb_hiscores_select>(0);
  EXPECT_FALSE(list()->focusable());
}

TEST_F(ScorePage, ResetDialogNoKeepsYesRestoresAllThreeTables) {
  tx::Globals& g = h.g();
  tx::puzzle::State& ps = h.puzzle();
  tx::scores::State& ss = h.scores();
  // 700 beats the local rows in all three modes, so every table gets a changed top row that a
  // reset must undo.
  for (double mode : {3.0, 0.0, 1.0}) {
    ps.game_mode = mode;
    ps.score = 700;
    tx::insert_hiscore(h.w());
  }
  open();
  tap_only<tx::mb_reset_hiscores>();
  tx::confirm* dlg = h.w().first<tx::confirm>();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->title, tx::msg(h.w(), 37));
  EXPECT_EQ(dlg->q_text, tx::msg(h.w(), 36));
  EXPECT_EQ(dlg->alpha, 0.8);
  h.run(10, true);
  EXPECT_EQ(g.active, 0) << "the dialog keeps input locked after the button's animation";
  tap_on(tx::confirm_no);
  EXPECT_EQ(h.w().count<tx::confirm>(), 0);
  EXPECT_EQ(ss.lhs[2].real(1, 0), 700) << "no: nothing reset";
  EXPECT_EQ(g.active, 1);

  const long long before = list()->redraws();
  tap_only<tx::mb_reset_hiscores>();
  ASSERT_EQ(h.w().count<tx::confirm>(), 1);
  tap_on(tx::confirm_yes);
  EXPECT_EQ(h.w().count<tx::confirm>(), 0);
  EXPECT_GT(list()->redraws(), before);
  for (int t = 0; t < 3; ++t) {
    // Column 1 holds the scores: 100 in the first row and 10 in the last are the restored values.
    EXPECT_EQ(ss.lhs[size_t(t)].real(1, 0), 100) << t;
    EXPECT_EQ(ss.lhs[size_t(t)].real(1, 9), 10) << t;
    eng::Grid stored;
    // Reads each table back from the settings as 3 columns by 10 rows, so a reset that changed
    // only the tables in memory would fail here.
    ASSERT_TRUE(tx::read_table(tx::load_setting(h.w(), "HISCORES", "local_data_" + std::to_string(t), ""), 3, 10,
                               stored));
    EXPECT_EQ(stored.real(1, 0), 100) << t;
  }

  // Online list shown: the button is inactive and opens nothing.
  h.scores().connected = 1;
  tap_on<tx::mb_hiscores_select>(1);
  EXPECT_EQ(nth<tx::mb_reset_hiscores>(0)->active, 0);
  tap_on<tx::mb_reset_hiscores>();
  EXPECT_EQ(h.w().count<tx::confirm>(), 0);
}

}  // namespace
