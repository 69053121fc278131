// The menu host: builds the page named by `current_menu` at every menu scene start, draws the title, ends the program.
#pragma once
#include "base/globals.h"
#include "screens/menu_canvas.h"

namespace tx {

// The vertical offsets of the settings page's four rows and the ratio that spreads them over the view height.
struct SettingsRows {
  double ratio = 1;
  double row[4] = {200, 300, 440, 580};
};
// orientation: the watcher's code (1 and 3 portrait); banner: whether an ad banner shows.
SettingsRows settings_rows(double view_h, double orientation, bool banner);

// Where the mode wheel and the play disc sit: the view centre, 65 px lower while the view is wider than tall,
// otherwise 75 px higher while a banner shows.
void wheel_centre(eng::World& w, double& x, double& y);

// Removes the page's widgets and builds page n (a `MenuPage`).
void activate_menu(eng::World& w, double n);

class menu : public Obj {
  ENG_KIND(menu, Obj)
 public:
  double exit_game = 0;  // 1 once the player confirmed leaving
  double exit_wait = 3;  // frames still to wait, counted while the program is not paused

  void on_create() override;
  void on_scene_start() override;
  void on_step() override;
  void on_key_press(eng::Key k) override;
  void on_draw() override;
  void on_destroy() override;
  ~menu() override;
  void dump_fields(nlohmann::json& out) const override;

 private:
  CanvasCache title_;  // the title over its shadow, drawn on every page
};

}  // namespace tx
