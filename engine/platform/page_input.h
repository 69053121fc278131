// What a browser's page tells the game between two frames, queued in arrival order and handed to the frames
// the way the world expects touches: one finger (the first down; others ignored until it lifts), at most one
// press or release per frame so that a tap spans two frames as on a phone, the text field's whole text turned
// into the keyboard's own edits, and only the latest viewport and visibility. Plain C++, so it is tested natively.
#pragma once
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace eng {

struct PageEvent {
  enum class Kind { PointerDown, PointerMove, PointerUp, PointerCancel, FieldText, FieldEnter, Viewport, Visible };
  Kind kind = Kind::PointerMove;
  int pointer = 0;         // the page's pointerId
  double x = 0, y = 0;     // CSS pixels from the viewport's top-left corner; Viewport: its width and height
  double ratio = 1;        // Viewport: device pixels per CSS pixel
  bool on = true;          // Visible: whether the page is shown
  std::string text;        // FieldText: the field's whole text
};

// One frame's share of the queue.
struct PageFrame {
  std::vector<InputEvent> input;  // touches in device pixels of the viewport (the window's pixels), keys, text
  bool resized = false;
  double css_w = 0, css_h = 0, ratio = 1;
  int visible = -1;               // -1 unchanged, else 0 or 1
};

class PageInput {
 public:
  void push(PageEvent e) { queue_.push_back(std::move(e)); }
  size_t queued() const { return queue_.size(); }
  // Takes the next frame's events; `keyboard_text` is what the game's keyboard holds now.
  PageFrame take(const std::string& keyboard_text);
  double ratio() const { return ratio_; }

 private:
  std::vector<PageEvent> queue_;
  int held_ = -1;  // the pointer being followed, -1 when none
  double last_x_ = 0, last_y_ = 0;
  double ratio_ = 1;
};

// The keyboard edits that turn `from` into `to`: a backspace for each character (UTF-8) after their common
// start, then the rest of `to` typed.
void field_edits(const std::string& from, const std::string& to, std::vector<InputEvent>& out);

}  // namespace eng
