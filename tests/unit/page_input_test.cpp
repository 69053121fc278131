// A browser page's events become frames the way a phone's touches do: one finger, a tap over two frames, the text
// field's edits as keyboard edits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/page_input.h"

namespace {

using K = eng::PageEvent::Kind;

eng::PageEvent ev(K kind, int pointer = 1, double x = 0, double y = 0) {
  eng::PageEvent e;
  e.kind = kind;
  e.pointer = pointer;
  e.x = x;
  e.y = y;
  return e;
}

// Writes the events as one short string so that a whole frame can be compared at once. KeyUp adds
// nothing, so a key pressed and released reads as one mark, and an event or key not expected here
// shows as a question mark.
std::string kinds(const std::vector<eng::InputEvent>& in) {
  std::string s;
  for (const auto& e : in) {
    switch (e.type) {
      case eng::InputType::Press: s += "P"; break;
      case eng::InputType::Move: s += "M"; break;
      case eng::InputType::Release: s += "R"; break;
      case eng::InputType::KeyDown: s += e.key == eng::Key::Backspace ? "<" : e.key == eng::Key::Enter ? "E" : "?"; break;
      case eng::InputType::KeyUp: break;
      case eng::InputType::Text: s += "[" + e.text + "]"; break;
      default: s += "?";
    }
  }
  return s;
}

TEST(PageInput, ATapSpansTwoFramesAndASecondFingerIsIgnored) {
  eng::PageInput q;
  eng::PageEvent vp = ev(K::Viewport, 0, 390, 844);
  vp.ratio = 3;
  // The viewport goes in first, so its ratio of 3 already applies to the press: 10, 20 becomes 30,
  // 60. The second frame's single move keeps the last position, 12 * 3 = 36.
  q.push(vp);
  q.push(ev(K::PointerDown, 7, 10, 20));
  q.push(ev(K::PointerDown, 8, 300, 300));  // a second finger
  q.push(ev(K::PointerMove, 8, 301, 301));
  q.push(ev(K::PointerMove, 7, 11, 21));
  q.push(ev(K::PointerMove, 7, 12, 22));
  q.push(ev(K::PointerUp, 8, 301, 301));
  q.push(ev(K::PointerUp, 7, 12, 22));
  q.push(ev(K::PointerDown, 9, 50, 60));

  eng::PageFrame f1 = q.take("");
  EXPECT_TRUE(f1.resized);
  EXPECT_EQ(f1.css_w, 390);
  EXPECT_EQ(f1.ratio, 3);
  ASSERT_EQ(kinds(f1.input), "P");
  EXPECT_EQ(f1.input[0].x, 30) << "CSS pixels become the window's device pixels";
  EXPECT_EQ(f1.input[0].y, 60);
  eng::PageFrame f2 = q.take("");
  ASSERT_EQ(kinds(f2.input), "MR") << "moves in a row count once; the other finger's events are dropped";
  EXPECT_EQ(f2.input[0].x, 36);
  EXPECT_FALSE(f2.resized);
  EXPECT_EQ(kinds(q.take("").input), "P") << "the next tap waits for the frame after the release";
  EXPECT_EQ(q.queued(), 0u);
}

TEST(PageInput, ACancelledTouchIsReleasedWhereItLastWas) {
  eng::PageInput q;
  q.push(ev(K::PointerDown, 1, 5, 5));
  q.push(ev(K::PointerMove, 1, 40, 50));
  // The cancel carries 0, 0, which must not become the place of release; the last move's 40, 50 is
  // used.
  q.push(ev(K::PointerCancel, 1, 0, 0));
  q.take("");
  const eng::PageFrame f = q.take("");
  ASSERT_EQ(kinds(f.input), "MR");
  EXPECT_EQ(f.input[1].x, 40);
  EXPECT_EQ(f.input[1].y, 50);
}

TEST(PageInput, FieldTextBecomesKeyboardEdits) {
  struct Case {
    std::string keyboard, field, edits;
  };
  // What both texts begin with stays, then one backspace goes out for each further character and
  // the rest is typed. é and ë are two bytes each in UTF-8 and share the first, so the comparison
  // has to go by whole characters: one backspace, then the full ë.
  const Case cases[] = {
      {"", "Ada", "[Ada]"},          {"Ada", "Ada Web", "[ Web]"}, {"Ada Web", "Ada", "<<<<"},
      {"Ada", "Adam", "[m]"},        {"Ada", "Eve", "<<<[Eve]"},   {"Zoé", "Zo", "<"},
      {"Zoé", "Zoë", "<[ë]"},        {"same", "same", ""},
  };
  for (const Case& c : cases) {
    eng::PageInput q;
    eng::PageEvent e = ev(K::FieldText);
    e.text = "first";
    q.push(e);
    e.text = c.field;
    q.push(e);  // only the field's latest text counts
    EXPECT_EQ(kinds(q.take(c.keyboard).input), c.edits) << c.keyboard << " -> " << c.field;
  }
}

TEST(PageInput, EnterAfterTypingAndTypingAfterATapKeepTheirOrder) {
  eng::PageInput q;
  q.push(ev(K::PointerDown, 1, 1, 1));
  q.push(ev(K::PointerUp, 1, 1, 1));
  eng::PageEvent t = ev(K::FieldText);
  t.text = "Bo";
  q.push(t);
  q.push(ev(K::FieldEnter));
  t.text = "Bob";
  q.push(t);
  EXPECT_EQ(kinds(q.take("").input), "P");
  EXPECT_EQ(kinds(q.take("").input), "R") << "the box opens on the release; text waits for the next frame";
  // The Enter stands between the two texts, so Bo is not replaced by Bob. The second text is
  // compared with the Bo just typed, not with the empty keyboard passed in, and adds only b.
  EXPECT_EQ(kinds(q.take("").input), "[Bo]E[b]");
}

}  // namespace
