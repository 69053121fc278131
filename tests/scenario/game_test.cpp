// The puzzle played in the headless runtime: deal, selection, draws and the stack, power-ups, hints, rounds, pause.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "engine/platform/device.h"
#include "engine/render/gfx.h"
#include "puzzle/board.h"
#include "puzzle/game_controller.h"
#include "puzzle/hints.h"
#include "puzzle/powerups.h"
#include "puzzle/rounds.h"
#include "puzzle/token.h"
#include "base/messages.h"
#include "tests/support/game_harness.h"
#include "kit/widgets.h"

namespace {

using tx::find_token;
using tx::token;

// What a test may choose before the deal. The target becomes value_to_reach, and games_played
// matters for the automatic hints of mode 3.
struct GameSetup {
  double target = 11;
  double games_played = 0;
  std::string os = "desktop";
  int display_w = 0, display_h = 0;  // 0: the driver's own
};

// Base of the puzzle tests. begin builds a whole new program, so a test may call it once per case,
// but pointers to tokens, buttons or the controller from before are then invalid. Helpers with
// ASSERT return only from themselves and do not stop the test.
class Play : public ::testing::Test {
 protected:
  std::unique_ptr<tx_test::GameHarness> h;

  // Starts the program straight in the play scene with the given mode; returns when the deal has landed.
  void begin(double mode, const GameSetup& s = {}) {
    eng::Options o;
    o.scene = "rm_playground";
    o.os = s.os;
    o.display_w = s.display_w;
    o.display_h = s.display_h;
    h = std::make_unique<tx_test::GameHarness>(o);
    h->start();
    // Mode and target are written after start but before the scene is reached, because the deal
    // made on arrival already depends on them.
    puzzle().game_mode = mode;
    puzzle().value_to_reach = s.target;
    g().games_played = s.games_played;
    ASSERT_TRUE(h->run_until_scene("rm_playground"));
    ASSERT_NE(c(), nullptr);
    settle();
  }
  // Frames and input without drawing, so long plays stay fast; a few tests draw on purpose.
  void run(int n, bool draw = false) { h->run(n, draw); }
  // Takes positions relative to the view, so callers subtract view.x and view.y from an instance's
  // position.
  void tap(double x, double y) { h->tap(x, y, false); }
  void key(eng::Key k) { h->key(k, false); }
  eng::World& w() { return h->w(); }
  tx::Globals& g() { return h->g(); }
  tx::puzzle::State& puzzle() { return h->puzzle(); }
  // Looked up on each call and not stored, so it stays right after begin has replaced the program.
  tx::game* c() { return w().first<tx::game>(); }
  // Null when the place is empty. Tests use this to check that a token is gone.
  token* tok(double place) { return find_token(w(), place); }

  // Runs frames until no token moves (at most `limit`).
  void settle(int limit = 400) {
    // Counts frames, not seconds. When nothing moves the loop is skipped and just the one frame
    // below runs.
    for (int i = 0; i < limit && tx::token_moving(w()) == 1; ++i) run(1);
    run(1);
    ASSERT_EQ(tx::token_moving(w()), 0);
  }
  // Taps the first instance of a kind; a widget made in this frame is placed by its first update, so one runs.
  bool tap_first(const eng::KindInfo& kind) {
    if (!w().first(kind)) return false;
    run(1);
    // Looked up a second time because the frame in between may have removed the instance found
    // first.
    eng::Instance* b = w().first(kind);
    if (!b) return false;
    tap(b->x - w().view.x, b->y - w().view.y);
    return true;
  }
  template <class T>
  bool tap_first() {
    return tap_first(T::kind_info());
  }
  // The pause dialog is itself a kind of frame, so it has to be left out; only round and result
  // panels count.
  bool no_panel() {
    bool any = false;
    w().each<tx::frame>([&](tx::frame* f) {
      if (!f->is<tx::confirm>()) any = true;
    });
    return !any;
  }
  // Presses the start button and waits for play to run.
  void start_play() {
    ASSERT_TRUE(tap_first(tx::gb_start));
    // Play does not run the moment the button is tapped, so up to 30 frames are allowed for active
    // to become 1.
    for (int i = 0; i < 30 && c()->active != 1; ++i) run(1);
    ASSERT_EQ(c()->active, 1);
    ASSERT_EQ(g().active, 1);
  }
  void tap_place(double place) {
    token* t = tok(place);
    ASSERT_NE(t, nullptr) << "no token on place " << place;
    tap(t->x - w().view.x, t->y - w().view.y);
  }
  // Gives the listed places their values; with `clear`, every other board token (1-22, 24) goes.
  void set_board(const std::map<int, double>& values, bool clear = false) {
    // Changes only tokens that exist: a value given for an empty place is ignored and no token is
    // made. Without clear, the tokens not listed keep their dealt values.
    w().each<token>([&](token* t) {
      auto it = values.find(int(t->my_number));
      if (it != values.end()) t->my_value = it->second;
      else if (clear && t->my_number != tx::kPlaceDraw) t->destroy();
    });
  }
  tx::frame* panel() {
    tx::frame* p = nullptr;
    w().each<tx::frame>([&](tx::frame* f) {
      if (!p && !f->is<tx::confirm>()) p = f;
    });
    return p;
  }
  std::string m(int n) { return tx::msg(w(), n); }
  // Place numbers of the highlighted tokens. A set makes the comparison independent of the order
  // in which instances are visited.
  std::set<int> bright_places() {
    std::set<int> s;
    w().each<token>([&](token* t) {
      if (t->bright == 1) s.insert(int(t->my_number));
    });
    return s;
  }
};

// Checks the deal for three targets and that the clock waits for the start button.
TEST_F(Play, DealsTwentyFourTokensOntoTheirPlaces) {
  for (double T : {11.0, 12.0, 13.0}) {
    GameSetup s;
    s.target = T;
    begin(3, s);
    std::set<double> places;
    const tx::BoardGeometry b = tx::board_geometry(w().view, g().token_size);
    w().each<token>([&](token* t) {
      places.insert(t->my_number);
      EXPECT_GE(t->my_value, 1);
      // The highest value is one below the target, for instance 10 for a target of 11, so no token
      // completes the sum alone.
      EXPECT_LE(t->my_value, T - 1);
      double x = 0, y = 0;
      ASSERT_TRUE(tx::place_position(b, int(t->my_number), x, y));
      EXPECT_EQ(t->x, x);
      EXPECT_EQ(t->y, y);
      EXPECT_EQ(t->depth, -int(t->my_number));
      EXPECT_EQ(t->size, 1);
    });
    // Counts different places: 24 of them with 1 the lowest and 24 the highest means that none was
    // left out or doubled.
    ASSERT_EQ(places.size(), 24u);
    EXPECT_EQ(*places.begin(), 1);
    EXPECT_EQ(*places.rbegin(), 24);
    // The round-start panel holds play until its button is pressed.
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(panel()->title, m(11) + " 1");
    EXPECT_EQ(panel()->width, 400);
    EXPECT_EQ(panel()->height, 300);
    EXPECT_EQ(c()->active, 0);
    EXPECT_EQ(g().active, 0);
    const double before = c()->time;
    run(30, true);
    EXPECT_EQ(c()->time, before);
    start_play();
    EXPECT_TRUE(no_panel());
    EXPECT_EQ(w().count(tx::gb_start), 0);
    run(60);
    // Sixty frames are one second, so 120 falls to 119. The tolerance covers the few frames that
    // start_play may already have run on the clock.
    EXPECT_NEAR(c()->time, 119, 0.05);
  }
}

// Other modes show message 11 with the round number; mode 1 has message 33 alone.
TEST_F(Play, ModeOneRoundPanelShowsNoRoundNumber) {
  begin(1);
  ASSERT_NE(panel(), nullptr);
  EXPECT_EQ(panel()->title, m(33));
}

// Each case sets values, taps places in order and states what remains. A completed sum scores 10
// per token, and in mode 3 adds one to extra_data. In the second case 7 + 5 = 12 passes 11, so the
// 5 is refused while the 7 stays selected, and 7 + 4 then completes it.
TEST_F(Play, SelectionLimitsAndCompletedSums) {
  struct Case {
    const char* what;
    double mode;
    std::map<int, double> values;
    std::vector<int> taps;
    std::set<int> gone;
    double score, addition, extra;
  };
  const Case cases[] = {
      {"3 and 8 complete 11", 3, {{10, 3}, {21, 8}}, {10, 21}, {10, 21}, 20, 0, 1},
      {"a 5 on top of 7 is refused, a 4 completes", 3, {{10, 7}, {21, 5}, {22, 4}}, {10, 21, 22}, {10, 22}, 20, 0, 1},
      {"a second touch deselects", 3, {{10, 3}}, {10, 10}, {}, 0, 0, 0},
      {"a covered token cannot be taken", 3, {{1, 5}}, {1}, {}, 0, 0, 0},
      {"three tokens score 30", 2, {{10, 2}, {21, 4}, {22, 5}}, {10, 21, 22}, {10, 21, 22}, 30, 0, 0},
      {"the drawn token can be used", 3, {{24, 6}, {21, 5}}, {24, 21}, {21, 24}, 20, 0, 1},
  };
  for (const auto& k : cases) {
    begin(k.mode);
    start_play();
    set_board(k.values);
    // extra_data is compared as a difference, so its value at the start of the round does not
    // matter.
    const double extra_before = puzzle().extra_data;
    for (int p : k.taps) tap_place(p);
    run(1);
    for (const auto& [place, v] : k.values) {
      token* t = tok(place);
      if (place == 24 && k.gone.count(24)) continue;  // the stack is empty: nothing comes back
      if (k.gone.count(place)) EXPECT_EQ(t, nullptr) << k.what << ": place " << place;
      else EXPECT_NE(t, nullptr) << k.what << ": place " << place;
    }
    EXPECT_EQ(puzzle().score, k.score) << k.what;
    EXPECT_EQ(c()->addition, k.addition) << k.what;
    EXPECT_EQ(puzzle().extra_data - extra_before, k.extra) << k.what;
  }
}

// 7 + 5 would pass the target of 11, so the second tap changes nothing and the sum stays at 7.
TEST_F(Play, PartialSelectionKeepsItsSum) {
  begin(3);
  start_play();
  set_board({{10, 7}, {21, 5}});
  tap_place(10);
  tap_place(21);
  EXPECT_EQ(c()->addition, 7);
  EXPECT_EQ(tok(10)->selected, 1);
  EXPECT_EQ(tok(21)->selected, 0);
  // Nothing is selected while a token still travels.
  tok(22)->goal_x += 200;
  run(1);
  tap_place(22);
  EXPECT_EQ(tok(22)->selected, 0);
}

// In mode 1 a completed sum gives one second per token, extra_data counts the seconds survived,
// and an emptied board is refilled instead of ending the round.
TEST_F(Play, ModeOneGainsASecondPerTokenAndRefillsAnEmptyBoard) {
  begin(1);
  start_play();
  const double dt = 1.0 / 60;
  set_board({{10, 3}, {21, 8}});
  c()->time = 50;
  tap_place(10);
  tap_place(21);
  // Two tokens add 2 seconds to 50. A tap takes two frames, so the two taps cost four frames of
  // the running clock.
  EXPECT_NEAR(c()->time, 52 - 4 * dt, 1e-9);
  c()->time = 119.5;
  set_board({{22, 5}, {24, 6}});
  tap_place(22);
  tap_place(24);
  // 119.5 plus 2 is cut to 120 at the second tap. The cut swallows the frames of the first tap,
  // which leaves only the second tap's two frames to subtract.
  EXPECT_NEAR(c()->time, 120 - 2 * dt, 1e-9) << "never above the clock's full value";
  const double survived = puzzle().extra_data;
  run(60);
  EXPECT_NEAR(puzzle().extra_data - survived, 1, 1e-9);
  // An empty board and drawn place: 5 seconds (never above 120) and one new token to the drawn place.
  set_board({}, true);
  c()->time = 117;
  run(1);
  // 117 plus 5 would be 122; the clock stops at its full value.
  EXPECT_EQ(c()->time, 120);
  EXPECT_EQ(c()->round_ended, 0);
  ASSERT_NE(tok(tx::kPlaceIncoming), nullptr);
  // A new token starts at a tenth of its size and grows while it travels to the drawn place.
  EXPECT_EQ(tok(tx::kPlaceIncoming)->size, 0.1);
  settle();
  ASSERT_NE(tok(tx::kPlaceDrawn), nullptr);
  // The draw token on place 23 is still there but is not counted by how_many_tokens.
  EXPECT_EQ(tx::how_many_tokens(w()), 1);
}

// With a gap on the board a draw sends the drawn token into it and a new one follows to place 24.
// Nothing gets covered, so the stack stays empty.
TEST_F(Play, DrawTokenWithAGapMovesTheDrawnTokenThere) {
  begin(3);
  start_play();
  tok(7)->destroy();
  token* drawn = tok(24);
  const double value = drawn->my_value;
  tap_place(10);  // a selection that the draw drops
  ASSERT_GT(c()->addition, 0);
  tap_place(23);
  EXPECT_EQ(c()->addition, 0);
  EXPECT_EQ(tok(10)->selected, 0);
  // The place number changes at once, while the position follows only as the token travels. That
  // is why x and y are checked after settle.
  EXPECT_EQ(drawn->my_number, 7);
  ASSERT_NE(tok(tx::kPlaceIncoming), nullptr);
  // A second touch while tokens travel deals nothing.
  tap_place(23);
  int incoming = 0;
  w().each<token>([&](token* t) { incoming += t->my_number == tx::kPlaceIncoming; });
  EXPECT_EQ(incoming, 1);
  settle();
  double x = 0, y = 0;
  tx::place_position(tx::board_geometry(w().view, g().token_size), 7, x, y);
  EXPECT_EQ(drawn->x, x);
  EXPECT_EQ(drawn->y, y);
  EXPECT_EQ(drawn->my_value, value);
  ASSERT_NE(tok(24), nullptr);
  EXPECT_NE(tok(24), drawn);
  EXPECT_TRUE(c()->stack.empty());
  // 22 on the board, the gap being filled again, plus the new drawn token.
  EXPECT_EQ(tx::how_many_tokens(w()), 23);
}

TEST_F(Play, DrawTokenOnAFullBoardPilesTheStack) {
  begin(3);
  start_play();
  token* old = tok(24);
  // The draw destroys this token, so its id, value and colour are copied now; reading them through
  // the pointer later would touch a dead object.
  const int old_id = old->id();
  const double old_value = old->my_value;
  const eng::Colour old_colour = old->colour;
  tap_place(23);
  settle();
  EXPECT_EQ(w().find(old_id), nullptr);
  // The stack is a flat list with three numbers per covered token, the value and the colour first.
  // Code that pushes or pops has to move all three together.
  ASSERT_EQ(c()->stack.size(), 3u);
  EXPECT_EQ(c()->stack[0], old_value);
  EXPECT_EQ(c()->stack[1], tx::colour_number(old_colour));
  EXPECT_EQ(c()->stack[2], 0);
  EXPECT_EQ(puzzle().score, 0);
  // Using the new drawn token brings the old one back in the same frame.
  const double top = tok(24)->my_value;
  // Makes place 10 the exact complement of the new drawn token: for a 4 and a target of 11 it
  // becomes 7, so the two taps complete the sum.
  set_board({{10, puzzle().value_to_reach - top}});
  tap_place(10);
  tap_place(24);
  ASSERT_NE(tok(24), nullptr);
  EXPECT_EQ(tok(24)->my_value, old_value);
  EXPECT_EQ(tok(24)->colour, old_colour);
  // The uncovered token appears in its place directly and does not travel from the incoming place.
  EXPECT_EQ(tok(24)->moving, 0);
  EXPECT_TRUE(c()->stack.empty());
  // Moving the drawn token to a gap also uncovers the pile.
  tap_place(23);
  settle();
  tok(24)->my_value = 4;
  // One covered token written by hand: value 9, colour number 255 and 0 as the third number.
  c()->stack = {9, 255, 0};
  tok(3)->destroy();
  tap_place(23);
  EXPECT_EQ(tok(3)->my_value, 4);
  ASSERT_NE(tok(24), nullptr);
  EXPECT_EQ(tok(24)->my_value, 9);
  // The token from the pile fills place 24, so no new one is dealt.
  EXPECT_EQ(tok(tx::kPlaceIncoming), nullptr);
}

// Runs the power-up tests in mode 0, with play already started.
class PowerUps : public Play {
 protected:
  tx::powerup* button(double kind) { return tx::find_powerup(w(), kind); }
  void tap_button(double kind) {
    tx::powerup* b = button(kind);
    ASSERT_NE(b, nullptr);
    tap(b->x - w().view.x, b->y - w().view.y);
  }
  void SetUp() override {
    begin(0);
    start_play();
    // Dealt tokens may carry power-ups of their own. Clearing them makes sure that only the
    // quantities a test sets are available.
    w().each<token>([](token* t) { t->power_up = 0; });
  }
};

TEST_F(PowerUps, ThreeButtonsAlongTheBottom) {
  const double B = w().view.y + w().view.h;
  const double xs[] = {75, 200, 325};
  const int icons[] = {tx::swf_bomb, tx::swf_help_pu, tx::swf_time};
  for (int k = 1; k <= 3; ++k) {
    ASSERT_NE(button(k), nullptr);
    EXPECT_EQ(button(k)->x, xs[k - 1]);
    EXPECT_EQ(button(k)->y, B - 50);
    EXPECT_EQ(button(k)->icon, icons[k - 1]);
    EXPECT_EQ(button(k)->quantity, 0);
  }
}

// The first tap arms the bomb, a second disarms it. The quantity falls only when a token is
// actually removed, so neither disarming nor a tap on a covered token costs anything.
TEST_F(PowerUps, BombArmsDisarmsAndRemovesAFreeToken) {
  button(1)->quantity = 1;
  tap_button(1);
  EXPECT_EQ(c()->bomb_active, 1);
  EXPECT_EQ(button(1)->quantity, 1);
  EXPECT_EQ(button(1)->activated, 0);
  tap_button(1);
  EXPECT_EQ(c()->bomb_active, 0);
  tap_button(1);
  set_board({{10, 9}});
  tap_place(1);  // covered: nothing happens
  EXPECT_NE(tok(1), nullptr);
  EXPECT_EQ(c()->bomb_active, 1);
  tap_place(10);
  EXPECT_EQ(tok(10), nullptr);
  EXPECT_EQ(puzzle().score, 10);
  EXPECT_EQ(button(1)->quantity, 0);
  EXPECT_EQ(c()->bomb_active, 0);
  EXPECT_EQ(w().count<tx::token_growth>(), 1);
}

// With tokens already selected the bomb goes off at once and is never left armed. 4 + 3 = 7 is
// short of 11, yet both tokens go for 10 points each.
TEST_F(PowerUps, BombOnASelectionRemovesIt) {
  button(1)->quantity = 2;
  set_board({{10, 4}, {21, 3}});
  tap_place(10);
  tap_place(21);
  ASSERT_EQ(c()->addition, 7);
  tap_button(1);
  EXPECT_EQ(tok(10), nullptr);
  EXPECT_EQ(tok(21), nullptr);
  EXPECT_EQ(c()->addition, 0);
  EXPECT_EQ(c()->bomb_active, 0);
  EXPECT_EQ(button(1)->quantity, 1);
  EXPECT_EQ(puzzle().score, 20);
}

// Help lasts 30 seconds in round 1 and the cases fit two seconds less per round with a floor of
// 15: round 3 gives 26, while round 9 would give 14 and gets 15.
TEST_F(PowerUps, HelpRunsTheSearchForItsTimer) {
  c()->game_round = 3;
  button(2)->quantity = 2;
  tap_button(2);
  EXPECT_EQ(c()->max_help_time, 26);
  EXPECT_NEAR(c()->help_time, 26 - 1.0 / 60, 1e-9);
  EXPECT_EQ(button(2)->quantity, 1);
  tap_button(2);
  // A tap while help is still running uses nothing up.
  EXPECT_EQ(button(2)->quantity, 1);
  run(5, true);
  EXPECT_FALSE(bright_places().empty());
  // The timer runs out and the search stops.
  run(26 * 60);
  EXPECT_EQ(c()->help_time, 0);
  struct Case {
    double round, seconds;
  };
  for (const Case& k : {Case{1, 30}, Case{9, 15}, Case{20, 15}}) {
    c()->game_round = k.round;
    button(2)->quantity = 1;
    tap_button(2);
    EXPECT_EQ(c()->max_help_time, k.seconds) << "round " << k.round;
    // Ends the running help by hand; otherwise the button would refuse the tap of the next case.
    c()->help_time = 0;
  }
}

TEST_F(PowerUps, ExtraTimeStopsAtTheClocksFullValue) {
  button(3)->quantity = 2;
  c()->time = 110;
  tap_button(3);
  // 110 plus 15 would be 125 and is cut to 120, after which one more frame of the clock has
  // passed.
  EXPECT_NEAR(c()->time, 120 - 1.0 / 60, 1e-9);
  c()->time = 50;
  tap_button(3);
  // 50 plus 15 is 65. Nothing is cut here, so both frames of the tap show.
  EXPECT_NEAR(c()->time, 65 - 2.0 / 60, 1e-9);
  EXPECT_EQ(button(3)->quantity, 0);
  tap_button(3);
  EXPECT_NEAR(c()->time, 65 - 4.0 / 60, 1e-9) << "nothing left to use";
}

// 3 + 4 + 4 completes 11, and the power-up of kind 2 on the middle token moves to button 2.
TEST_F(PowerUps, CarriedPowerUpGoesToItsButtonAndNotToTheNextRound) {
  set_board({{10, 3}, {21, 4}, {22, 4}});
  tok(21)->power_up = 2;
  tap_place(10);
  tap_place(21);
  tap_place(22);
  EXPECT_EQ(puzzle().score, 30);
  EXPECT_EQ(button(2)->quantity, 1);
  EXPECT_EQ(button(2)->activated, 1);
  button(1)->quantity = 3;
  // Starts a round directly, without panels, to show that both the collected and the hand-set
  // quantities are dropped.
  tx::start_round(*c());
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(button(k)->quantity, 0);
}

// Deals twenty rounds, so that the rarer kinds have time to turn up. Values 0 to 3 must all occur,
// with none far more frequent than kind 1, and the draw token may not carry one.
TEST_F(PowerUps, TokensCarryPowerUpsOnlyInModeZero) {
  std::map<double, int> kinds;
  for (int r = 0; r < 20; ++r) {
    tx::start_round(*c());
    w().each<token>([&](token* t) {
      ++kinds[t->power_up];
      if (t->my_number == tx::kPlaceDraw) {
        EXPECT_EQ(t->power_up, 0);
      }
    });
  }
  EXPECT_EQ(kinds.size(), 4u);
  EXPECT_GT(kinds[0], kinds[1] * 6);
}

// The cases follow 120 minus 5 seconds per round, but not below 30: round 5 gives 95, round 18
// exactly 30, and round 30 stays there. In mode 0 extra_data holds the round number.
TEST_F(Play, ModeZeroClockShrinksEachRound) {
  begin(0);
  EXPECT_EQ(c()->time, 115);
  EXPECT_EQ(puzzle().extra_data, 1);
  struct Case {
    double round, seconds;
  };
  for (const Case& k : {Case{5, 95}, Case{18, 30}, Case{30, 30}}) {
    // start_round adds one to the round itself, so the round before is set here.
    c()->game_round = k.round - 1;
    tx::start_round(*c());
    EXPECT_EQ(c()->time, k.seconds);
    EXPECT_EQ(puzzle().extra_data, k.round);
  }
}

// The wait is in frames and 0 means no automatic hint. In mode 3 hints begin after more than five
// games and the cases fit 60 frames times games plus 2: 6 games give 480 and 40 give 2520.
TEST_F(Play, AutomaticHintsByMode) {
  struct Case {
    double mode, games;
    double wait;
  };
  for (const Case& k : {Case{2, 0, 240}, Case{3, 5, 0}, Case{3, 6, 480}, Case{3, 40, 2520}, Case{1, 9, 0},
                        Case{0, 9, 0}}) {
    GameSetup s;
    s.games_played = k.games;
    begin(k.mode, s);
    EXPECT_EQ(c()->hint_wait_max, k.wait) << k.mode << "/" << k.games;
    if (k.wait == 0) continue;
    start_play();
    // However long the wait, the hint comes by frame 1001, so 2520 is tested as 1001. The frame
    // just before must still be without a highlight.
    const int frames = int(std::min(k.wait, 1001.0));
    run(frames - 1);
    EXPECT_TRUE(bright_places().empty());
    run(1);
    EXPECT_FALSE(bright_places().empty()) << k.mode << "/" << k.games;
  }
}

// The search returns 1 for a combination, 0 when only drawing helps and -1 when it did not search.
// A highlighted combination does not block another search, but a highlighted draw token does until
// the player draws.
TEST_F(Play, HintHighlightsACombinationOrTheDrawToken) {
  begin(2);
  start_play();
  set_board({{10, 5}, {21, 6}, {22, 5}, {24, 1}});
  EXPECT_EQ(tx::search_for_hint(w()), 1);
  EXPECT_EQ(bright_places(), (std::set<int>{10, 21}));
  // Four ones add up to 4 and cannot reach 11, so the draw token on place 23 is highlighted.
  set_board({{10, 1}, {21, 1}, {22, 1}, {24, 1}});
  EXPECT_EQ(tx::search_for_hint(w()), 0);
  EXPECT_EQ(bright_places(), (std::set<int>{23}));
  EXPECT_EQ(c()->hint_active, 1);
  set_board({{10, 5}, {21, 6}});
  EXPECT_EQ(tx::search_for_hint(w()), -1);
  EXPECT_EQ(bright_places(), (std::set<int>{23}));
  // The highlighted draw token pulses once a second.
  run(61, true);
  EXPECT_GE(w().count<tx::token_growth>(), 1);
  tap_place(23);
  EXPECT_EQ(c()->hint_active, 0);
  EXPECT_EQ(tx::search_for_hint(w()), -1) << "a dealt token is still travelling";
  EXPECT_TRUE(bright_places().empty());
}

// The remaining time is rounded to the nearest second and counted into the score, one point per
// frame. The OK button appears only when the counting is done.
TEST_F(Play, ClearedBoardTurnsSecondsIntoPoints) {
  struct Case {
    double mode, time, points;
  };
  for (const Case& k : {Case{3, 37.4, 37}, Case{3, 37.6, 38}, Case{3, 0.4, 0}, Case{2, 120, 120}}) {
    begin(k.mode);
    start_play();
    set_board({}, true);
    c()->time = k.time;
    run(1);
    EXPECT_EQ(c()->round_ended, 1);
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(panel()->title, m(15));
    EXPECT_EQ(panel()->q_text, m(16));
    EXPECT_EQ(w().count(tx::gb_ok), k.points == 0 ? 1 : 0);
    int frames = 1;
    while (w().count(tx::gb_ok) == 0 && frames < 500) {
      run(1);
      ++frames;
    }
    EXPECT_EQ(puzzle().score, k.points) << k.time;
    // 37.4 seconds take 37 frames. With 0 points the button is there after the first frame, hence
    // the minimum of 1.
    EXPECT_EQ(frames, std::max(1.0, k.points)) << k.time;
    const double round = c()->game_round;
    ASSERT_TRUE(tap_first(tx::gb_ok));
    run(10);
    EXPECT_EQ(c()->game_round, round + 1);
    EXPECT_EQ(puzzle().lives, k.mode == 3 ? 1 : 0);
  }
}

// Modes 0 and 3 survive the first time-out and end on the second; mode 1 ends on the first. The
// numbers are the messages for the title and text of the earlier panel and of the last one.
TEST_F(Play, TimeOutsAndTheGamesEndByMode) {
  struct Case {
    double mode;
    int timeouts_to_end;
    int first_title, first_text, last_title, last_text;
  };
  for (const Case& k : {Case{0, 2, 17, 18, 20, 21}, Case{3, 2, 17, 18, 20, 21}, Case{1, 1, 20, 18, 20, 18}}) {
    begin(k.mode);
    for (int n = 1; n <= k.timeouts_to_end; ++n) {
      // A following round has dealt new tokens that must land first; begin has already waited for
      // the first deal.
      if (n > 1) settle();
      start_play();
      h->rt->frame({}, true);  // a picture on the screen for the screenshot
      // Less than one frame of 1/60 second, so the next frame runs the clock out and has to stop
      // it at exactly 0.
      c()->time = 0.01;
      run(1);
      EXPECT_EQ(c()->time, 0);
      EXPECT_EQ(c()->round_ended, 1);
      EXPECT_EQ(c()->active, 0);
      ASSERT_NE(panel(), nullptr);
      const bool last = n == k.timeouts_to_end;
      EXPECT_EQ(panel()->title, m(last ? k.last_title : k.first_title)) << k.mode << "/" << n;
      EXPECT_EQ(panel()->q_text, m(last ? k.last_text : k.first_text)) << k.mode << "/" << n;
      EXPECT_EQ(panel()->width, 600);
      EXPECT_EQ(w().count(tx::gb_ok), 1);
      // The picture is written only when the game is lost, not at a time-out that leads to another
      // round.
      EXPECT_EQ(std::filesystem::exists(h->dir + "/screenshot.png"), last);
      const double round = c()->game_round;
      run(10);
      ASSERT_TRUE(tap_first(tx::gb_ok));
      if (!last) {
        run(10);
        EXPECT_EQ(c()->game_round, round + 1) << "the next round, not a replay";
        EXPECT_EQ(g().current_menu, 0);
      }
    }
    EXPECT_TRUE(h->run_until_scene("rm_menu", 100)) << k.mode;
    EXPECT_EQ(g().current_menu, 5);
    EXPECT_LT(puzzle().lives, 0);
  }
}

// The lost game's picture is the whole playing field, scaled to the window (the display on phones): each part of it
// has the colour of the same part of the view.
TEST_F(Play, TheLostGamesPictureIsTheWholeFieldScaledToTheWindow) {
  // Mode 1 is used below because its first time-out already ends the game and writes the picture.
  const struct {
    const char* os;
    int display_w, display_h;
    int want_w, want_h;
  } cases[] = {{"desktop", 1366, 768, 445, 668}, {"android", 1080, 1920, 1080, 1920}};
  for (const auto& k : cases) {
    begin(1, GameSetup{11, 0, k.os, k.display_w, k.display_h});
    start_play();
    h->rt->frame({}, true);
    std::vector<uint32_t> view;
    // The pixels are read before the time-out, so that the reference shows the field without the
    // result panel.
    ASSERT_TRUE(w().gfx().read_picture(view));
    const int vw = w().gfx().view_width(), vh = w().gfx().view_height();
    c()->time = 0.01;
    run(1);
    SDL_Surface* loaded = IMG_Load((h->dir + "/screenshot.png").c_str());
    ASSERT_NE(loaded, nullptr) << k.os;
    // Brings the file into the same 32-bit layout as the view's pixels, so that one shift picks
    // the same channel from both.
    SDL_Surface* shot = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->w, k.want_w) << k.os;
    EXPECT_EQ(shot->h, k.want_h) << k.os;
    // Mean colour of the cell (cx, cy) of a 4 x 6 grid over a picture of w x h pixels.
    auto mean = [](auto px, int w, int h, int cx, int cy, int ch) {
      double sum = 0;
      int n = 0;
      // Samples every second pixel in both directions. Means over 24 cells can be compared
      // although the two pictures differ in size, and the tolerance of 8 absorbs what scaling
      // changes.
      for (int y = cy * h / 6; y < (cy + 1) * h / 6; y += 2)
        for (int x = cx * w / 4; x < (cx + 1) * w / 4; x += 2, ++n) sum += (px(x, y) >> (8 * ch)) & 0xFF;
      return n ? sum / n : 0.0;
    };
    auto shot_px = [shot](int x, int y) {
      // pitch is the row length in bytes and may include padding, so the row is found through a
      // byte pointer before the cast to pixels.
      return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(shot->pixels) + y * shot->pitch)[x];
    };
    auto view_px = [&](int x, int y) { return view[size_t(y) * size_t(vw) + size_t(x)]; };
    for (int cy = 0; cy < 6; ++cy)
      for (int cx = 0; cx < 4; ++cx)
        for (int ch = 0; ch < 3; ++ch)
          EXPECT_NEAR(mean(shot_px, shot->w, shot->h, cx, cy, ch), mean(view_px, vw, vh, cx, cy, ch), 8)
              << k.os << " cell " << cx << "," << cy << " channel " << ch;
    SDL_FreeSurface(shot);
  }
}

// Ten seconds of play leave both the clock and extra_data untouched in mode 2.
TEST_F(Play, ZenModeClockStandsStill) {
  begin(2);
  start_play();
  run(600);
  EXPECT_EQ(c()->time, 120);
  EXPECT_EQ(puzzle().extra_data, 0);
}

// Back opens the dialog only while play runs, and on an open dialog it answers no. The clock must
// stand still in between.
TEST_F(Play, BackKeyAndBackgroundOpenOnePauseDialog) {
  begin(3);
  key(eng::Key::Back);
  EXPECT_EQ(w().count<tx::confirm>(), 0) << "no pause during the round panel";
  start_play();
  key(eng::Key::Back);
  ASSERT_EQ(w().count<tx::confirm>(), 1);
  EXPECT_EQ(c()->active, 0);
  EXPECT_EQ(w().first<tx::confirm>()->title, m(13));
  EXPECT_EQ(w().first<tx::confirm>()->q_text, m(14));
  EXPECT_EQ(w().first<tx::confirm>()->height, 400);
  const double t = c()->time;
  run(30, true);
  EXPECT_EQ(c()->time, t);
  // Back on the open dialog answers no; play resumes once the dialog is gone.
  key(eng::Key::Back);
  run(40);
  EXPECT_EQ(w().count<tx::confirm>(), 0);
  EXPECT_EQ(c()->active, 1);
  EXPECT_EQ(g().active, 1);
  run(1);
  EXPECT_LT(c()->time, t);
  // Sent to the background: the dialog opens, and only once.
  h->rt->device.paused = true;
  // The device stays paused for five frames, so a dialog opened anew in each frame would be
  // counted here.
  run(5);
  EXPECT_EQ(w().count<tx::confirm>(), 1);
  EXPECT_EQ(c()->active, 0);
  h->rt->device.paused = false;
  // Yes leaves for the menu.
  run(30);
  ASSERT_TRUE(tap_first(tx::confirm_yes));
  EXPECT_TRUE(h->run_until_scene("rm_menu", 100));
}

// Same pause as with the Back key, but opened and answered by taps.
TEST_F(Play, PauseButtonOpensTheDialog) {
  begin(3);
  start_play();
  ASSERT_TRUE(tap_first<tx::gb_pause>());
  EXPECT_EQ(w().count<tx::confirm>(), 1);
  EXPECT_EQ(c()->active, 0);
  run(40);
  ASSERT_TRUE(tap_first(tx::confirm_no));
  run(40);
  EXPECT_EQ(c()->active, 1);
  EXPECT_EQ(w().count<tx::confirm>(), 0);
}

TEST_F(Play, TurningTheDeviceMovesTheBoard) {
  GameSetup s;
  s.os = "android";
  begin(3, s);
  start_play();
  ASSERT_LT(w().view.w, w().view.h);
  // The gap shows that turning only moves the tokens: a new deal would fill it, and the count at
  // the end would be 23 instead of 22.
  tok(7)->destroy();
  const double round = c()->game_round;
  auto& dev = h->rt->device;
  // Size, orientation and the renderer's display size are changed together, as a real turn would;
  // the next frame then works out the new view.
  std::swap(dev.display_w, dev.display_h);
  dev.orientation = 0;
  h->rt->gfx.set_display_size(dev.display_w, dev.display_h);
  run(1);
  ASSERT_GT(w().view.w, w().view.h);
  settle();
  const tx::BoardGeometry b = tx::board_geometry(w().view, g().token_size);
  EXPECT_TRUE(b.landscape);
  w().each<token>([&](token* t) {
    double x = 0, y = 0;
    ASSERT_TRUE(tx::place_position(b, int(t->my_number), x, y));
    EXPECT_EQ(t->x, x) << t->my_number;
    EXPECT_EQ(t->y, y) << t->my_number;
  });
  EXPECT_EQ(c()->game_round, round);
  EXPECT_EQ(tx::how_many_tokens(w()), 22);
  EXPECT_EQ(w().count<tx::gb_pause>(), 1);
  EXPECT_EQ(w().first<tx::gb_pause>()->x, w().view.x + w().view.w - 75);
}

// A player who follows the hints and draws when there is none: fifty boards cleared in mode 2, never stuck.
TEST_F(Play, ScriptedPlayerClearsFiftyRounds) {
  // The clock stands still in mode 2, so no round can end by time-out, however many frames the
  // play takes.
  begin(2);
  int cleared = 0;
  double round = -1;
  long long round_start = 0;
  // Taps a round button and waits for it to go, so it is pressed once.
  auto press_round_button = [&](auto* button) {
    // The id outlives the button, so it can be asked for after the press. The pointer must not be
    // used once the button is gone.
    const int id = button->id();
    run(1);
    tap(button->x - w().view.x, button->y - w().view.y);
    for (int i = 0; i < 60 && w().find(id); ++i) run(1);
    ASSERT_EQ(w().find(id), nullptr);
  };
  while (cleared < 50) {
    if (c()->game_round != round) {
      round = c()->game_round;
      round_start = w().frame_number();
    }
    // Ends the test with the round number if a board cannot be cleared, where the loop would
    // otherwise run forever.
    ASSERT_LT(w().frame_number() - round_start, 40000) << "stuck in round " << round;
    if (auto* s = w().first(tx::gb_start)) {
      press_round_button(s);
    } else if (auto* ok = w().first(tx::gb_ok)) {
      press_round_button(ok);
      ++cleared;
    } else if (c()->active == 1 && tx::token_moving(w()) == 0) {
      tx::search_for_hint(w());
      // The places are collected first and tapped afterwards, because tapping destroys tokens and
      // must not happen while they are being visited.
      std::vector<double> path;
      w().each<token>([&](token* t) {
        if (t->bright == 1 && t->my_number != tx::kPlaceDraw) path.push_back(t->my_number);
      });
      // Empty means that the search found no combination and at most highlighted the draw token,
      // which was left out above; drawing is then the only move.
      if (path.empty()) {
        tap_place(tx::kPlaceDraw);
      } else {
        for (double p : path) tap_place(p);
        ASSERT_EQ(c()->addition, 0) << "the hinted tokens add up";
      }
    } else {
      // No button and no play is fine while the points are being counted or tokens travel.
      // Anything else means that the game has stopped without a way on.
      ASSERT_TRUE(c()->round_ended == 1 || c()->active == 1) << "play halted without a panel";
      run(1);
    }
  }
  // Rounds count from 1, so 50 cleared boards lead to round 51.
  EXPECT_EQ(c()->game_round, 51);
  EXPECT_EQ(c()->time, 120);
  // Each board gives 120 points for the full clock and at least 230 for 23 tokens at 10 each.
  // Tokens drawn in addition can only raise the sum, hence a lower bound.
  EXPECT_GE(puzzle().score, 50 * (120 + 230));
}

}  // namespace
