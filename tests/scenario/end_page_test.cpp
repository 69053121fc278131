// The end-of-game page in the headless game: congratulation texts, the name box and what the next button records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/gfx.h"
#include "engine/platform/keyboard.h"
#include "kit/focus_ring.h"
#include "kit/text_utils.h"
#include "kit/transitions.h"
#include "scores/end_page.h"
#include "scores/hiscores.h"
#include "screens/menu.h"
#include "base/messages.h"
#include "base/settings_store.h"
#include "support/game_harness.h"

namespace {

using tx_test::GameHarness;

eng::Options offline() {
  eng::Options o;
  o.offline = true;
  o.scene = "rm_menu";  // straight after start-up
  return o;
}

// Any one of the three transition kinds still alive counts as a fade. settle relies on this to
// know that a menu change is really over.
bool fading(eng::World& w) {
  return w.count<tx::rt_fade_to>() + w.count<class tx::rt_fade_in>() + w.count<class tx::rt_fade_colour>() > 0;
}

// Waits at most 300 frames, since either sign alone can come too early: active must be 1 and no
// fade may be left. An ASSERT in a helper returns only from that helper, so after a failure the
// calling test still goes on.
void settle(GameHarness& h) {
  for (int i = 0; i < 300 && (h.g().active != 1 || fading(h.w())); ++i) h.run(1, true);
  ASSERT_EQ(h.g().active, 1);
}

void to_menu(GameHarness& h) {
  h.start();
  ASSERT_TRUE(h.run_until_scene("rm_menu"));
  settle(h);
}

// Page 5 as a game that ended with `score` in `mode` leaves it; `connected` as the leaderboard says. The page is
// built at once: the main page's mode wheel would set the mode during a fade.
void end_page_for(GameHarness& h, double score, double connected, double mode = 3) {
  // The results have to be in place before activate_menu, because the page takes its text and the
  // presence of the name box from them while it is built.
  h.puzzle().score = score;
  h.puzzle().game_mode = mode;
  h.puzzle().extra_data = 4;
  h.scores().connected = connected;
  h.g().current_menu = 5;
  tx::activate_menu(h.w(), 5);
  h.run(6, true);
  ASSERT_EQ(h.w().count<tx::congrats>(), 1);
}

void open_end_page(GameHarness& h, double score, double connected, double mode = 3) {
  to_menu(h);
  end_page_for(h, score, connected, mode);
}

// The whole string arrives as a single Text event in one frame, so the box accepts or refuses it
// as one edit, like a paste.
void text(GameHarness& h, const std::string& s) {
  eng::InputEvent e;
  e.type = eng::InputType::Text;
  e.text = s;
  h.rt->frame({e}, true);
}

void tap(GameHarness& h, double x, double y) {
  h.rt->tap(x, y, true);
}

// Null when the result qualified for no table, because the page then has no name box. Callers
// check for that first.
tx::textbox_name* box(GameHarness& h) { return h.w().first<tx::textbox_name>(); }

// The row of a local table holding this record, or -1.
int find_row(const eng::Grid& t, const std::string& name, double score, double extra) {
  // Columns 0, 1 and 2 hold the name, the score and the extra value. Exact comparison of the reals
  // works because the tests use small whole numbers.
  for (int r = 0; r < t.height(); ++r)
    if (t.text(0, r) == name && t.real(1, r) == score && t.real(2, r) == extra) return r;
  return -1;
}

void press_next(GameHarness& h) {
  tx::mb_nexttomain* b = h.w().first<tx::mb_nexttomain>();
  ASSERT_NE(b, nullptr);
  tap(h, b->x, b->y);
  // The 25 frames give the press time to take effect. Right after the tap active may still be 1
  // with no fade begun, and settle would then return at once on the old page.
  h.run(25, true);
  settle(h);
  ASSERT_EQ(h.g().current_menu, 0);
}

// The last local row starts at 10 points, so 50 enters the local table and 5 does not; connected
// decides about the online part. For "both" the expected text is message 38, "50", message 39,
// then "#", message 40 and messages 41, 43, 42 and 44, joined by blanks.
TEST(EndPage, CongratulationTextForEachCase) {
  struct Case {
    const char* what;
    double score, connected;
    std::vector<int> after_40;  // messages appended after message 40; empty: no congratulation
  } cases[] = {
      {"local only", 50, -1, {41, 44}},
      {"online only", 5, 1, {42, 44}},
      {"both", 50, 1, {41, 43, 42, 44}},
      {"neither", 5, -1, {}},
      {"neither, leaderboard not fetched", 5, 0, {}},
  };
  for (const Case& c : cases) {
    // A new harness for each case keeps the tables and the stored name of one case out of the
    // next.
    GameHarness h{offline()};
    open_end_page(h, c.score, c.connected);
    eng::World& w = h.w();
    // The cast to int matters: to_string of the double would give "50.000000" where the page shows
    // "50".
    std::string want = tx::msg(w, 38) + " " + std::to_string(int(c.score)) + " " + tx::msg(w, 39);
    if (!c.after_40.empty()) {
      want += "#" + tx::msg(w, 40);
      for (int m : c.after_40) want += " " + tx::msg(w, m);
    }
    const tx::congrats* f = w.first<tx::congrats>();
    EXPECT_EQ(f->text, want) << c.what;
    EXPECT_EQ(f->title, tx::msg(w, 20)) << c.what;
    EXPECT_EQ(f->width, w.view.w - 50) << c.what;
    EXPECT_EQ(f->height, 400) << c.what;
    EXPECT_EQ(f->y, w.view.y + w.view.h / 2 - 25) << c.what;
    EXPECT_EQ(w.count<tx::textbox_name>(), c.after_40.empty() ? 0 : 1) << c.what;
    // The two cases without a congratulation have no box, so its position is checked only where
    // one exists.
    if (tx::textbox_name* b = box(h)) {
      EXPECT_EQ(b->y, w.view.y + w.view.h / 2 + 125) << c.what;
    }
  }
}

// Follows the default name from the page to the settings. The box starts empty with message 45 as
// its hint, scores().name is emptied along with it, and only the next button puts "VORN games"
// into the name, the last name and the stored setting.
TEST(EndPage, DefaultNameStartsEmptyWithHintAndIsRecordedAsDefault) {
  GameHarness h{offline()};
  open_end_page(h, 50, -1);
  ASSERT_NE(box(h), nullptr);
  EXPECT_EQ(box(h)->value, "");
  EXPECT_EQ(box(h)->placeholder, tx::msg(h.w(), 45));
  EXPECT_EQ(box(h)->screen_text(), tx::msg(h.w(), 45));
  EXPECT_EQ(box(h)->type, 1);
  EXPECT_EQ(box(h)->rk_type, 9);
  EXPECT_EQ(box(h)->capitalize, 2);
  EXPECT_EQ(box(h)->rk_disabled_until_input, 1);
  EXPECT_EQ(h.scores().name, "") << "an empty box empties the name";
  press_next(h);
  EXPECT_EQ(h.scores().last_name, "VORN games");
  EXPECT_EQ(h.scores().name, "VORN games");
  EXPECT_EQ(tx::load_setting(h.w(), "SETTINGS", "player_name", "?"), "VORN games");
}

// The rules apply when the next button records the name, not while typing: at most 20 characters
// are kept and trailing blanks go. The default replaces only a box that was empty before the trim,
// so three blanks are recorded as an empty name and not as "VORN games".
TEST(EndPage, NameRulesWhenRecorded) {
  struct Case {
    const char* typed;
    const char* recorded;
  } cases[] = {
      {"abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrst"},  // 25 characters: the first 20
      {"Bob  ", "Bob"},
      {"   ", ""},  // blanks only: not empty at first, emptied by the trim
      {"Zo\xC3\xAB|#1", "Zo\xC3\xAB|#1"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},  // 22 characters, counted as such
  };
  for (const Case& c : cases) {
    GameHarness h{offline()};
    open_end_page(h, 50, -1);
    ASSERT_NE(box(h), nullptr);
    // The tap opens the box and brings up the keyboard; the Text event that follows needs both.
    tap(h, box(h)->x, box(h)->y);
    ASSERT_TRUE(h.w().keyboard().visible()) << c.typed;
    ASSERT_EQ(box(h)->active, 1);
    text(h, c.typed);
    h.run(1, true);
    // The length limit does not act here: 25 characters stay 25 in the box and in scores().name
    // until the name is recorded.
    ASSERT_EQ(box(h)->value, c.typed) << "accepted whole";
    EXPECT_EQ(h.scores().name, c.typed);
    press_next(h);
    EXPECT_EQ(h.scores().last_name, c.recorded) << c.typed;
    // The fallback "?" tells a name stored as empty, as in the case of blanks, from a setting that
    // was not written at all.
    EXPECT_EQ(tx::load_setting(h.w(), "SETTINGS", "player_name", "?"), c.recorded) << c.typed;
    EXPECT_FALSE(h.w().keyboard().visible());
    // Mode 3: table 0, where the result replaced the row of 10 points.
    EXPECT_GE(find_row(h.scores().lhs[0], c.recorded, 50, 4), 5) << c.typed;
    EXPECT_EQ(h.scores().lhs[0].real(1, 9), 20);
  }
  EXPECT_EQ(tx::name_for_record(""), "VORN games");
}

// Each character as a window delivers it while text input is on: the key, its text, the key's release.
void type_keys(GameHarness& h, const std::string& s) {
  // Walks the string by UTF-8 character: bytes of the form 10xxxxxx continue the one before. The
  // two bytes C3 A9 therefore travel as one Text event and are never split.
  for (size_t i = 0; i < s.size();) {
    size_t n = 1;
    while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
    const std::string c = s.substr(i, n);
    i += n;
    eng::InputEvent d, t, u;
    d.type = eng::InputType::KeyDown;
    // Space and R get their real key codes because they act on the program outside a text box.
    // With Other for all characters the test could not notice such an action.
    d.key = c == " " ? eng::Key::Space : c == "r" || c == "R" ? eng::Key::R : c == "p" || c == "P" ? eng::Key::P
                                                                                                 : eng::Key::Other;
    u = d;
    u.type = eng::InputType::KeyUp;
    t.type = eng::InputType::Text;
    // Asked anew for each character, before its frame runs. If the box did not request text while
    // still closed, the first character would come with an empty text and be lost.
    t.text = h.w().keyboard().wants_text() ? c : "";
    h.rt->frame({d, t, u}, true);
  }
}

// The typed name holds a space, a P and an r, so each key code that type_keys treats specially
// passes through the box. The view width and the current menu show whether a key also acted
// elsewhere.
TEST(EndPage, KeysTypedWithTheRingOnTheBoxGoIntoItAndActElsewhere) {
  GameHarness h{offline()};
  open_end_page(h, 50, -1);
  tx::focus_ring* ring = h.w().first<tx::focus_ring>();
  // The ring may have no current item at first, hence the null check. Ten Tabs are the limit, so a
  // box the ring cannot reach fails the next assertion instead of looping.
  for (int i = 0; i < 10 && !(ring->current() && ring->current()->is<tx::textbox_name>()); ++i) h.key(eng::Key::Tab);
  ASSERT_TRUE(ring->current() && ring->current()->is<tx::textbox_name>());
  ASSERT_EQ(box(h)->active, 0) << "the ring rests on the box, which is still closed";
  EXPECT_TRUE(h.w().keyboard().wants_text()) << "the window is to deliver text";
  const double view_w = h.w().view.w;
  type_keys(h, "Zo\xc3\xa9 Player");
  h.run(1, true);
  EXPECT_EQ(box(h)->value, "Zo\xc3\xa9 Player") << "the first key opened the box and none was lost";
  EXPECT_EQ(box(h)->active, 1);
  EXPECT_EQ(h.w().view.w, view_w) << "the space turned the view";
  EXPECT_EQ(h.g().current_menu, 5) << "the R restarted the program";

  // Closed again, the box still has the ring: R types and opens it once more.
  h.key(eng::Key::Enter);
  h.run(2, true);
  ASSERT_EQ(box(h)->active, 0);
  h.key(eng::Key::R);
  h.run(1, true);
  EXPECT_EQ(box(h)->value, "Zo\xc3\xa9 Playerr");
  // Takes the extra r off again, so that the name looked up in the local table at the end is the
  // one typed first.
  h.key(eng::Key::Backspace);
  h.key(eng::Key::Enter);
  h.run(2, true);

  // Off the box, Space keeps its meaning.
  h.key(eng::Key::Tab);
  ASSERT_FALSE(ring->current()->is<tx::textbox_name>());
  EXPECT_FALSE(h.w().keyboard().wants_text());
  h.key(eng::Key::Space);
  h.run(2, true);
  // The counterpart of the check above: the same key that only typed a blank in the box turns the
  // view once the ring has left it.
  EXPECT_NE(h.w().view.w, view_w);
  h.key(eng::Key::Space);
  h.run(2, true);
  press_next(h);
  EXPECT_GE(find_row(h.scores().lhs[0], "Zo\xc3\xa9 Player", 50, 4), 0);
}

// Types one W at a time until an edit leaves the value as it was. The limit is in pixels of the
// box's font, not in characters.
TEST(EndPage, EditWiderThan456PixelsIsRefused) {
  GameHarness h{offline()};
  open_end_page(h, 50, -1);
  tx::textbox_name* b = box(h);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->max_text_width, 456);
  tap(h, b->x, b->y);
  std::string before;
  for (int i = 0; i < 80; ++i) {
    before = b->value;
    text(h, "W");
    if (b->value == before) break;
  }
  // Also fails when all 80 letters were accepted, because before then lags one letter behind the
  // value.
  ASSERT_EQ(b->value, before) << "the last W was refused";
  eng::Gfx& gr = h.w().gfx();
  // text_width measures in the font set last, so the box's own font has to be chosen first.
  gr.set_font(b->font);
  EXPECT_LE(gr.text_width(b->value), 456);
  // Together with the line above this pins the limit from both sides: the kept text fits, and one
  // more W would not.
  EXPECT_GT(gr.text_width(b->value + "W"), 456);
  EXPECT_EQ(h.w().keyboard().text(), b->value) << "the keyboard shows the previous text again";
  EXPECT_GT(b->value.size(), 5u);
}

// The box shows "#" as "\#" and adds "|" while the caret is visible. One blink takes 61 frames, so
// the 260 sampled frames cover more than four of them.
TEST(EndPage, CaretBlinksThirtyOnThirtyOneOffAndHashShowsItself) {
  GameHarness h{offline()};
  open_end_page(h, 50, -1);
  tx::textbox_name* b = box(h);
  ASSERT_NE(b, nullptr);
  tap(h, b->x, b->y);
  text(h, "a#b");
  // Lengths of the finished phases: positive for caret shown, negative for hidden. A phase is
  // stored only when the state flips, so the one cut off by the end of sampling does not get in.
  std::vector<int> runs;
  bool last = b->caret_visible();
  int len = 0;
  for (int i = 0; i < 260; ++i) {
    h.run(1, true);
    const bool v = b->caret_visible();
    EXPECT_EQ(b->screen_text(), v ? "a\\#b|" : "a\\#b");
    if (v == last) {
      ++len;
    } else {
      runs.push_back(last ? len : -len);
      last = v;
      len = 1;
    }
  }
  ASSERT_GE(runs.size(), 5u);
  // The first run began before sampling; the ones after alternate 31 hidden and 30 shown.
  for (size_t i = 1; i < runs.size(); ++i) EXPECT_EQ(runs[i], runs[i] > 0 ? 30 : -31) << "run " << i;
}

// Enter is refused while the box is empty and closes it once there is input. In between, Space and
// Backspace may only edit: "Al" becomes "Al " and, after two Backspaces, "A".
TEST(EndPage, ReturnKeyClosesTheKeyboardAndTheBoxGoesInactive) {
  GameHarness h{offline()};
  open_end_page(h, 50, -1);
  tx::textbox_name* b = box(h);
  tap(h, b->x, b->y);
  h.key(eng::Key::Enter);
  h.run(1, true);
  EXPECT_TRUE(h.w().keyboard().visible()) << "the return key waits for input";
  text(h, "Al");
  const double view_w = h.w().view.w;
  // Space types (as a window's text input does) and reaches no other instance: the view does not turn.
  h.key(eng::Key::Space);
  EXPECT_EQ(b->value, "Al ");
  h.key(eng::Key::Backspace);
  h.key(eng::Key::Backspace);
  h.run(1, true);
  EXPECT_EQ(b->value, "A");
  EXPECT_EQ(h.w().view.w, view_w);
  h.key(eng::Key::Enter);
  h.run(2, true);
  EXPECT_FALSE(h.w().keyboard().visible());
  EXPECT_EQ(b->active, 0);
  EXPECT_EQ(h.g().current_menu, 5) << "Backspace did not act as Back";
}

// A score of 5 is below the last local row of 10 and there is no connection, yet the result still
// goes into puhs under the default name.
TEST(EndPage, NextButtonQueuesEveryResultWhileTheLeaderboardIsUnavailable) {
  GameHarness h{offline()};
  open_end_page(h, 5, -1);  // qualifies nowhere
  EXPECT_EQ(box(h), nullptr);
  press_next(h);
  // Sorts by score in descending order, which brings the queued result to row 0 whatever row it
  // was written to.
  h.scores().puhs.sort_rows(1, false);
  EXPECT_EQ(h.scores().puhs.real(1, 0), 5);
  EXPECT_EQ(h.scores().puhs.text(0, 0), "VORN games");
  EXPECT_EQ(h.scores().puhs.real(2, 0), 4);
  EXPECT_EQ(h.scores().puhs.real(3, 0), 0);
  EXPECT_EQ(h.scores().lhs[0].real(1, 9), 10) << "the local table is unchanged";
}

// With a connection, a result that does not beat the global table is not queued. Rows of puhs
// without a result hold a score of 0 or less.
TEST(EndPage, NextButtonQueuesOnlyGlobalHighScoresWhileAvailable) {
  GameHarness h{offline()};
  open_end_page(h, 5, 1, 0);
  // Filled after the page is built but before the next button is pressed, because recording
  // compares the score with the table at that moment.
  for (int r = 0; r < 100; ++r) h.scores().ghs[1].set(1, r, 500.0);  // table of mode 0: nothing beats 500
  press_next(h);
  for (int r = 0; r < 10; ++r) EXPECT_LE(h.scores().puhs.real(1, r), 0) << "row " << r;
}

TEST(EndPage, StoredNameIsOfferedAndAQueuedNameTravelsWithoutPipes) {
  GameHarness h{offline()};
  to_menu(h);
  // Set between reaching the menu and building the page, since the box takes its value from the
  // stored name when it is created. That is why open_end_page is not used here.
  h.scores().name = "Ann|Lee";
  end_page_for(h, 70, -1);
  ASSERT_NE(box(h), nullptr);
  EXPECT_EQ(box(h)->value, "Ann|Lee");
  EXPECT_EQ(box(h)->placeholder, "Ann|Lee");
  press_next(h);
  EXPECT_GE(find_row(h.scores().lhs[0], "Ann|Lee", 70, 4), 0) << "the local table keeps the name as typed";
  h.scores().puhs.sort_rows(1, false);
  // Only the queued copy has the pipe replaced by a slash; the local row checked above keeps it.
  EXPECT_EQ(h.scores().puhs.text(0, 0), "Ann/Lee");
}

}  // namespace
