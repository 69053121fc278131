// The on-screen keyboard service. Phones have one; on desktop typed text and a few keys feed the same calls.
#pragma once
#include <string>

namespace eng {

class Keyboard {
 public:
  // Used by the text box.
  void set_text(const std::string& t);
  void show(int type, int return_key_type, int appearance, int capitalize, bool return_disabled_until_input,
            bool return_new_line, int last);
  bool text_changed();  // reports each change once
  const std::string& text() const { return text_; }
  bool return_pressed();  // reports each press once
  void hide();
  bool has_hidden();  // reports the hiding once
  bool visible() const { return visible_; }

  // Fed by the platform layer (SDL text input, the driver's text verb).
  void type(const std::string& utf8);
  void backspace();  // removes the last UTF-8 character
  void press_return();

  int type_code = 0, return_key_code = 0, appearance_code = 0, capitalize_code = 0;
  bool return_disabled_until_input = false, return_new_line = false;

 private:
  std::string text_;
  bool visible_ = false, changed_ = false, returned_ = false, hidden_ = false, typed_ = false;
};

}  // namespace eng
