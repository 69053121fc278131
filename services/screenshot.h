// Sharing the picture of a lost game (the text that goes with it), the note a desktop share leaves, and the
// developer's numbered screenshots on F12.
#pragma once
#include <string>

#include "kit/widgets.h"

namespace tx {

// "screenshot_" + the number, two digits with a leading zero below 10; from 100 on the whole number, since two
// characters would cut it and overwrite older files.
std::string screenshot_file_name(double number);
// Message 46, the score in plain digits and message 47, with a space between each.
std::string share_text(eng::World& w, double score);

class screenshot : public Obj {
  ENG_KIND(screenshot, Obj)
 public:
  double number = 0;  // of the next file
  void on_create() override;
  void on_key_press(eng::Key k) override;
  void dump_fields(nlohmann::json& out) const override;
};

// A short note near the bottom of the view that fades by itself; it takes no touches.
class share_note : public Obj {
  ENG_KIND(share_note, Obj)
 public:
  std::string text;
  double life = 0;  // frames left
  void on_create() override;
  void on_step() override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;
};

}  // namespace tx
