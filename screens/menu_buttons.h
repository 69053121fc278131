// Round buttons of the menu pages that lead to another page or out of the program: a table of rows, one kind.
#pragma once
#include "kit/widgets.h"

namespace tx {

class menu_button;

// Where pressing the leave button leads: out of the program, once a dialog has asked.
constexpr int kLeaveProgram = -1;

// One menu button: its icon, its place, where pressing it leads and whether the Back key presses it too.
struct MenuButtonRow : eng::RowKind<menu_button> {
  int icon;
  double x_offset, y_offset;  // from the view's edges: negative from the right or the bottom
  int page;                   // the menu page it opens, or kLeaveProgram
  bool by_back_key;
};

// The main page's pages, the way back to it from every other page, and leaving the program.
extern const MenuButtonRow mb_help, mb_podium, mb_settings, mb_backmain, mb_exit;

// A menu button, whichever row it is made with (at its row's place). It keeps `ended` raised: its page change
// repeats every frame until the page is gone.
class menu_button : public g_rb {
  ENG_ROW_KIND(menu_button, g_rb)
 public:
  explicit menu_button(const MenuButtonRow& r) : row(r) {}
  const MenuButtonRow& row;
  int confirm = -1;  // the leave button's open dialog (instance id)

  void on_create() override;
  void on_step() override;
  void on_key_release(eng::Key k) override;
  void dump_fields(nlohmann::json& out) const override;

 private:
  void step_leave();
  bool declined_ = false;  // the leave dialog was answered no: the main page is being rebuilt
};

}  // namespace tx
