// Mode 0 power-up buttons, the removal of a token with its score and effect, and the growing ghost image.
#pragma once
#include <string>

#include "kit/widgets.h"

namespace tx {

class token;

// Icon image of a power-up kind: 1 bomb, 2 help, 3 extra time; -1 for anything else.
int powerup_icon(int kind);
// A kind for a new token in a mode with power-ups: none with 13 chances in 16, each kind with 1 in 16.
double draw_power_up_kind(eng::World& w);

class powerup : public g_rb {
  ENG_KIND(powerup, g_rb)
 public:
  double my_number = 0;
  double quantity = 0;

  void on_create() override;
  void on_release(double px, double py) override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;

 private:
  std::string quantity_text_;
  double quantity_text_of_ = -1;
};

powerup* find_powerup(eng::World& w, double kind);

// Removes a token, scoring 10 points, with its fading image, the stack refill and the power-up it carried.
void destroy_token(token& t);

class token_growth : public Obj {
  ENG_KIND(token_growth, Obj)
 public:
  double my_value = 0;
  eng::Colour colour = eng::c_white;
  double size = 1, size_obj = 1, size_var = 0.2;
  double alpha = 1, alpha_var = 0;

  void on_create() override;
  void on_step() override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;

 private:
  std::string value_text_;
  double value_text_of_ = -1;
};

}  // namespace tx
