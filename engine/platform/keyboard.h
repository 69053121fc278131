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

  // The text field the focus ring rests on while it is closed (an instance id, -1: none). Keys that type then
  // go to it and the first text typed opens it, as a tap would: a name typed on the end page must not restart
  // the game at its "r" or turn the view at its space.
  void set_field(int id);
  int field() const { return field_; }
  bool opening() const { return !opening_.empty(); }  // text waits for the field to open
  // Whether the window should deliver typed text: the keyboard is shown or a field has the focus.
  bool wants_text() const { return visible_ || field_ >= 0; }

  // Fed by the platform layer (SDL text input, the driver's text verb).
  void type(const std::string& utf8);
  void backspace();  // removes the last UTF-8 character
  void press_return();

  // A text box the player can open is at this place of the view this frame (view pixels, its top-left corner and
  // size): a browser's page puts its own text field there, so that the touch opening the box also opens the
  // phone's keyboard. Offered afresh every frame; taken (and forgotten) once a frame.
  struct Place {
    double x = 0, y = 0, w = 0, h = 0;
  };
  void offer_place(const Place& p) {
    place_ = p;
    placed_ = true;
  }
  bool take_place(Place& out) {
    out = place_;
    const bool was = placed_;
    placed_ = false;
    return was;
  }

  int type_code = 0, return_key_code = 0, appearance_code = 0, capitalize_code = 0;
  bool return_disabled_until_input = false, return_new_line = false;

 private:
  std::string text_, opening_;
  int field_ = -1;
  Place place_;
  bool placed_ = false;
  bool visible_ = false, changed_ = false, returned_ = false, hidden_ = false, typed_ = false;
};

}  // namespace eng
