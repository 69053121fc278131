// The page's events shaped into frames.
#include "engine/platform/page_input.h"

#include <optional>

namespace eng {

namespace {

// Page events wait in queue_, and take() turns them into one frame's input, ending at a press or
// release so that what follows waits for a later call. The field reports its whole text, which
// field_edits() compares with the keyboard's text and turns into Backspaces and one Text event.
// The held pointer, its last place and the ratio carry over between frames.
bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

InputEvent key(InputType t, Key k) {
  InputEvent e;
  e.type = t;
  e.key = k;
  return e;
}

}  // namespace

// Keeps the common start, sends one Backspace for each character left of the old text, then types
// the rest of the new: "cat" to "cut" gives two Backspaces and "ut".
void field_edits(const std::string& from, const std::string& to, std::vector<InputEvent>& out) {
  size_t same = 0;
  while (same < from.size() && same < to.size() && from[same] == to[same]) ++same;
  // Back to the start of the character the texts part in.
  while (same > 0 && same < from.size() && continuation(static_cast<unsigned char>(from[same]))) --same;
  for (size_t i = same; i < from.size(); ++i)
    if (!continuation(static_cast<unsigned char>(from[i]))) {
      out.push_back(key(InputType::KeyDown, Key::Backspace));
      out.push_back(key(InputType::KeyUp, Key::Backspace));
    }
  if (same < to.size()) {
    InputEvent t;
    t.type = InputType::Text;
    t.text = to.substr(same);
    out.push_back(std::move(t));
  }
}

PageFrame PageInput::take(const std::string& keyboard_text) {
  PageFrame f;
  std::optional<std::string> field;
  std::string typed = keyboard_text;  // what the keyboard will hold after the edits handed out so far
  size_t i = 0;
  auto pointer_event = [&](InputType t, const PageEvent& e) {
    InputEvent in;
    in.type = t;
    in.x = e.x * ratio_;
    in.y = e.y * ratio_;
    last_x_ = e.x;
    last_y_ = e.y;
    // Moves in a row count once, at the last place.
    if (t == InputType::Move && !f.input.empty() && f.input.back().type == InputType::Move) f.input.back() = in;
    else f.input.push_back(in);
  };
  auto flush_field = [&] {
    if (!field) return;
    field_edits(typed, *field, f.input);
    typed = std::move(*field);
    field.reset();
  };
  for (; i < queue_.size(); ++i) {
    const PageEvent& e = queue_[i];
    bool frame_done = false;
    switch (e.kind) {
      case PageEvent::Kind::PointerDown:
        // One pointer at a time: a second finger is ignored while the first is held, and so are
        // its moves and release, as its id differs.
        if (held_ >= 0) break;
        held_ = e.pointer;
        // Text that arrived before the press goes out ahead of it, keeping the page's order.
        flush_field();
        pointer_event(InputType::Press, e);
        frame_done = true;
        break;
      case PageEvent::Kind::PointerMove:
        if (held_ < 0 || e.pointer == held_) pointer_event(InputType::Move, e);
        break;
      case PageEvent::Kind::PointerUp:
      case PageEvent::Kind::PointerCancel:
        if (e.pointer != held_) break;
        held_ = -1;
        flush_field();
        if (e.kind == PageEvent::Kind::PointerCancel) {
          // A cancel ends the press at the last known place. last_x_ and last_y_ are kept
          // unscaled, since pointer_event() applies the ratio.
          PageEvent at = e;
          at.x = last_x_;
          at.y = last_y_;
          pointer_event(InputType::Release, at);
        } else {
          pointer_event(InputType::Release, e);
        }
        frame_done = true;
        break;
      case PageEvent::Kind::FieldText:
        field = e.text;  // the field holds its whole text: only the latest counts
        break;
      case PageEvent::Kind::FieldEnter:
        flush_field();
        f.input.push_back(key(InputType::KeyDown, Key::Enter));
        f.input.push_back(key(InputType::KeyUp, Key::Enter));
        break;
      case PageEvent::Kind::Viewport:
        if (e.x > 0 && e.y > 0 && e.ratio > 0) {
          f.resized = true;
          f.css_w = e.x;
          f.css_h = e.y;
          f.ratio = ratio_ = e.ratio;
        }
        break;
      case PageEvent::Kind::Visible:
        f.visible = e.on ? 1 : 0;
        break;
    }
    if (frame_done) {
      // The break skips the loop's own increment, so the event just handled is counted here;
      // otherwise it would stay queued and be handled twice.
      ++i;
      break;
    }
  }
  flush_field();
  queue_.erase(queue_.begin(), queue_.begin() + long(i));
  return f;
}

}  // namespace eng
