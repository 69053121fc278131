// The end-of-game page: the result and congratulation frame, the name box and the button back to the main page.
#pragma once
#include <string>
#include <string_view>

#include "kit/widgets.h"

namespace tx {

// The frame with the final score and, when the result qualifies, a congratulation; it then makes the name box.
class congrats : public frame {
  ENG_KIND(congrats, frame)
 public:
  std::string text;
  void on_create() override;
  void on_step() override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;

 private:
  std::string wrapped_;
  double wrapped_w_ = -1;
};

// A one-line text box edited through the on-screen keyboard service (typed keys on desktop).
class textbox : public g_reubicable {
  ENG_KIND(textbox, g_reubicable)
 public:
  std::string value, placeholder;
  double active = 0;
  double width = 480, height = 60;
  double padding_h = 12;
  double max_text_width = 456;
  int font = fnt_button;
  eng::Colour bg_color = eng::rgb(0xFFFFFF), bg_color_active = eng::rgb(0x00FFFF);
  eng::Colour border_color = eng::rgb(0x404040), border_color_active = eng::rgb(0x0000FF);
  double border_radius = 12;
  double blink_delay = 30, blink_step = 0;
  double type = 0, rk_type = 0, appearance = 0, capitalize = 0;
  double rk_disabled_until_input = 0, rk_new_line = 0;

  void on_create() override;
  void on_step() override;
  void on_global_release(double x, double y) override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;
  bool focusable() const override { return visible; }
  void press_by_key() override { on_global_release(x, y); }
  bool text_field() const override { return true; }
  void focus_extent(double& half_w, double& half_h) const override {
    half_w = width / 2;
    half_h = height / 2;
  }

  // The text as drawn this frame: the hint, or the escaped value with the caret while it shows.
  const std::string& screen_text();
  bool caret_visible() const { return truth(active) && blink_step < blink_delay; }
  double rest_y() const { return rest_y_; }

 private:
  void open();
  double rest_y_ = 0;  // position in the resting view; the view itself moves above the keyboard
  std::string shown_src_, shown_, shown_caret_;
  bool shown_ok_ = false;
};

// The player's name: starts with the stored name (or empty with a hint) and feeds the global `name`.
class textbox_name : public textbox {
  ENG_KIND(textbox_name, textbox)
 public:
  void on_create() override;
  void on_step() override;
};

// Records the result under the entered name, queues it for upload and returns to the main page.
class mb_nexttomain : public g_rb {
  ENG_KIND(mb_nexttomain, g_rb)
 public:
  void on_create() override;
  void on_step() override;
};

// The name as it is recorded: empty becomes the default name, at most 20 characters, no trailing blanks.
std::string name_for_record(std::string_view typed);
// The congratulation text for a score and the two answers (1 or -1) of the local and the global check.
std::string congrats_text(eng::World& w, double score, double local, double global);

}  // namespace tx
