// The splash screen and the play disc that zooms from the main page into the playing field.
#pragma once
#include "base/globals.h"
#include "screens/menu_canvas.h"

namespace tx {

class splash : public Obj {
  ENG_KIND(splash, Obj)
 public:
  void on_create() override;
  void on_step() override;
  void on_alarm(int n) override;
  void on_draw() override;
};

class mb_play : public Obj {
  ENG_KIND(mb_play, Obj)
 public:
  double size = 10;  // drawn at scale size / 100
  double size_obj = 370;
  double size_var = 1;
  double alpha = 0, alpha_var = 0.02;
  eng::Colour colour{};  // c_row[4] at creation
  double play_size = 1, play_size_var = 0.01;  // the beat of the play symbol

  void on_create() override;
  void on_step() override;
  void on_press(double px, double py) override;
  void on_draw() override;
  bool focusable() const override { return !zooming(); }
  void press_by_key() override { on_press(x, y); }
  // Round the whole mode wheel, which belongs to it: a ring round the disc alone would hide the modes' names.
  void focus_extent(double& half_w, double& half_h) const override;
  void focus_centre(double& cx, double& cy) const override;
  void on_destroy() override;
  ~mb_play() override;
  void dump_fields(nlohmann::json& out) const override;
  bool zooming() const { return size_obj > kRestSize; }

 private:
  static constexpr double kRestSize = 370;
  bool faded_ = false;
  int steps_ = 0;
  static constexpr int kWarmAfterSteps = 30;
  CanvasCache disc_;  // the grown disc at full opacity, as it shows while the page waits
};

}  // namespace tx
