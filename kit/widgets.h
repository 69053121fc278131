// The widget kit: placement base, panels, the yes/no dialog, round buttons, pulses, rectangular buttons, switches.
#pragma once
#include <string>

#include "base/assets.h"
#include "base/globals.h"

namespace tx {

// Drawing depths the kit relies on (lower is drawn on top).
constexpr int kDepthPanel = -30;
constexpr int kDepthPressed = -100;  // a round button under its press animation
constexpr int kDepthDialog = -150;   // a confirm dialog, above the page's widgets
constexpr int kDepthDialogButtons = -160;
constexpr int kDepthTransition = -10000;

// Fades step by fifths and twentieths; a sum of such steps is taken as 0 or 1 within this slack, so they end on
// the frame they are meant to whatever the rounding of the sums.
constexpr double kRoundingSlack = 1e-6;

// Keeps a widget at a fixed offset from an edge or the centre of the view.
class g_reubicable : public Obj {
  ENG_KIND(g_reubicable, Obj)
 public:
  double x_offset = 0, y_offset = 0, x_centered = 0, y_centered = 0;
  void on_create() override;  // puts the widget at (-100, -100) until its first update
  void on_step() override;    // place()
  void place();
  void dump_fields(nlohmann::json& out) const override;
};

class frame : public g_reubicable {
  ENG_KIND(frame, g_reubicable)
 public:
  std::string title;
  eng::Colour title_col = eng::c_white;
  int title_fnt = fnt_heading;
  double title_vert_adj = 38;
  double width = 400, height = 400;
  double alpha = 1;
  eng::Colour colour1{}, colour2{};  // set from the palette at creation
  double alpha_mult = 0, alpha_var = 0.2;
  std::string q_text;
  int q_font = fnt_heading;
  eng::Colour q_color = eng::c_white;

  void on_create() override;
  void on_step() override;  // placement, then the fade
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;
  void fade_out() { alpha_var = -0.2; }

 protected:
  void step_fade();
  void draw_frame_body();

 private:
  // The title as wrapped to the width, rebuilt only when the title or the width changes.
  const std::string& wrapped_title();
  std::string wrap_src_, wrap_out_;
  double wrap_width_ = -1;
  int wrap_font_ = -1;
};

class confirm : public frame {
  ENG_KIND(confirm, frame)
 public:
  double answer = 0;  // 0 open, 1 yes, -1 no
  int but_yes = -1, but_no = -1;  // instance ids
  void on_create() override;
  void on_draw() override;
  void on_destroy() override;
  void dump_fields(nlohmann::json& out) const override;
};

// Round button: an icon in a ring, a 20-frame press animation and the `ended` handshake.
class g_rb : public g_reubicable {
  ENG_KIND(g_rb, g_reubicable)
 public:
  int icon = swf_ring;
  double icon_size = 0.5;
  eng::Colour colour{};  // c_foreground at creation
  double active = 1, always_active = 0, always_draw_original = 0;
  double activated = 0, ended = 0;
  double size = 1, size_base = 1, alpha_base = 1, alpha_veil = 0;
  int old_depth = -1;  // the depth taken at the end of the press animation: set it with `depth` to keep a depth
  double fade = 1;

  void on_create() override;
  void on_step() override;  // placement, then the press animation
  void on_release(double x, double y) override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;
  // Whether the icon is exempt from the banner lift (the dialog's answer buttons).
  virtual bool lift_exempt() const { return false; }
  bool focusable() const override { return visible && truth(active); }
  void press_by_key() override { on_release(x, y); }
  // Starts the press animation as a touch does (sound, activated, global active 0), if allowed; true if started.
  bool press();
  // The press animation alone: `activated` = 1, no touch checks and no sound. The global `active` is set to 0
  // only with lock_input (the page buttons' Back key); power-ups leave it alone.
  void start_animation(bool lock_input = false);

 protected:
  void step_animation();
  void draw_button();
};

class answer_button;

// One of the dialog's answer buttons: its icon and colour, its place beside the middle and what it answers.
struct AnswerRow : eng::RowKind<answer_button> {
  int icon;
  eng::Colour colour;
  double x_offset;
  double answer;       // given to the dialog when pressed
  bool by_back_key;    // the Back key presses it as well
  bool claims_focus;   // the focus ring starts on it
};

// The two answers: every dialog's yes throws something away (a game, the program, the tables), so the ring starts
// on no and Enter at once must not answer yes.
extern const AnswerRow confirm_yes, confirm_no;

// A dialog's answer button, whichever row it is made with; it answers whatever the global `active` says, since the
// dialog itself has locked it.
class answer_button : public g_rb {
  ENG_ROW_KIND(answer_button, g_rb)
 public:
  explicit answer_button(const AnswerRow& r) : row(r) {}
  const AnswerRow& row;
  int dialog = -1;  // the confirm instance id
  void on_create() override;
  void on_release(double x, double y) override;
  void on_key_press(eng::Key k) override;
  void dump_fields(nlohmann::json& out) const override;
  bool lift_exempt() const override { return true; }
  bool claims_focus() const override { return row.claims_focus; }
};

// A ring that swells and fades once from a round button.
class rb_pulse : public g_reubicable {
  ENG_KIND(rb_pulse, g_reubicable)
 public:
  int icon = swf_ring;
  eng::Colour colour = eng::c_white;
  double size = 1;
  void on_step() override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;
};

// Rectangular button that follows the pointer itself.
class g_mb : public g_reubicable {
  ENG_KIND(g_mb, g_reubicable)
 public:
  double width = 400, height = 100;
  int ico = -1;
  double ico_horizontal_offset = 40, ico_vertical_offset = -10;
  double pressed = 0, always_active = 0;
  std::string title;
  eng::Colour title_col{};
  int title_fnt = fnt_button;
  eng::Colour colour{};
  void on_create() override;
  void on_step() override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;
  virtual void on_button_pressed() {}
  virtual void on_button_released() {}
  bool focusable() const override { return visible; }
  void press_by_key() override {
    on_button_pressed();
    on_button_released();
  }
  void focus_extent(double& half_w, double& half_h) const override {
    half_w = width / 2;
    half_h = height / 2;
  }
};

// Two-state switch with a title.
class g_sw : public g_reubicable {
  ENG_KIND(g_sw, g_reubicable)
 public:
  double status = 0, size = 1;
  std::string title;
  int t_font = fnt_button;
  void on_create() override;
  void on_step() override;
  void on_release(double x, double y) override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;
  bool focusable() const override { return visible; }
  void press_by_key() override { on_release(x, y); }
};

// A panel that spins in while shrinking to its natural size. It neither places itself nor fades: its creator sets
// x and y, and removes it.
class rotating_frame : public frame {
  ENG_KIND(rotating_frame, frame)
 public:
  double size = 6, angle_inc = 30, size_inc = -0.2, alpha_inc = 0.02, angle = -750;
  int ico = -1;
  double ico_horizontal_offset = 40, ico_vertical_offset = -10;
  void on_create() override;
  void on_step() override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;
};

}  // namespace tx
