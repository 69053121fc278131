// On-screen keyboard service: keeps its own copy of the text and reports changes, return and hiding once each.
#include "engine/platform/keyboard.h"

namespace eng {

// The feeding calls (type, backspace, press_return) edit text_ and raise flags, and the text box
// polls those flags, each read clearing its own. Typing before show() edits nothing: with a field
// in focus it gathers in opening_, which show() then appends and reports as a change. set_text()
// replaces the text without reporting one.
void Keyboard::set_text(const std::string& t) { text_ = t; }

void Keyboard::show(int type, int return_key_type, int appearance, int capitalize, bool return_disabled_until_input,
                    bool return_new_line, int /*last*/) {
  type_code = type;
  return_key_code = return_key_type;
  appearance_code = appearance;
  capitalize_code = capitalize;
  this->return_disabled_until_input = return_disabled_until_input;
  this->return_new_line = return_new_line;
  visible_ = true;
  hidden_ = false;
  typed_ = false;
  if (!opening_.empty()) {
    text_ += opening_;
    opening_.clear();
    changed_ = true;
    typed_ = true;
  }
}

void Keyboard::set_field(int id) {
  // Text waiting for one field must not open another; setting the same id again keeps it.
  if (id != field_) opening_.clear();
  field_ = id;
}

bool Keyboard::text_changed() {
  bool c = changed_;
  changed_ = false;
  return c;
}

bool Keyboard::return_pressed() {
  bool r = returned_;
  returned_ = false;
  return r;
}

void Keyboard::hide() {
  if (!visible_) return;
  visible_ = false;
  hidden_ = true;
}

bool Keyboard::has_hidden() {
  bool h = hidden_;
  hidden_ = false;
  return h;
}

void Keyboard::type(const std::string& utf8) {
  if (utf8.empty()) return;
  if (!visible_) {
    if (field_ >= 0) opening_ += utf8;
    return;
  }
  text_ += utf8;
  changed_ = true;
  typed_ = true;
}

void Keyboard::backspace() {
  if (!visible_ || text_.empty()) return;
  // Steps back over UTF-8 continuation bytes (10xxxxxx): for "é", C3 A9, n moves from A9 to C3 and
  // both bytes go.
  size_t n = text_.size() - 1;
  while (n > 0 && (static_cast<unsigned char>(text_[n]) & 0xC0) == 0x80) --n;
  text_.erase(n);
  changed_ = true;
  typed_ = true;
}

void Keyboard::press_return() {
  if (!visible_) return;
  if (return_disabled_until_input && !typed_) return;
  returned_ = true;
  if (return_new_line) {
    text_ += "\n";
    changed_ = true;
  }
}

}  // namespace eng
