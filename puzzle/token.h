// A numbered token of the puzzle: its place, value, glide, touch handling and drawing; the token queries.
#pragma once
#include <string>

#include "base/globals.h"

namespace tx {

class game;

class token : public Obj {
  ENG_KIND(token, Obj)
 public:
  double my_number = 0;
  double my_value = 0;
  eng::Colour colour{};
  double power_up = 0;
  double selected = 0;
  double bright = 0;
  double moving = 1;
  double goal_x = 0, goal_y = 0;
  double x_inc = 50, y_inc = 50;
  double size = 1, size_obj = 1;
  double alpha = 1, alpha_var = 0;
  double counter = 0;

  void on_create() override;
  void on_step() override;
  void on_press(double px, double py) override;
  void on_draw() override;
  // Free tokens and the draw token, reached with the arrow keys.
  bool focusable() const override;
  bool arrow_target() const override { return true; }
  void press_by_key() override { on_press(x, y); }
  void relocate() override;
  void dump_fields(nlohmann::json& out) const override;

 private:
  void deal_from_draw_token(game& c);
  void try_select(game& c);
  void try_bomb(game& c);
  void draw_face(double scale);
  const std::string& value_text();

  std::string value_text_;
  double value_text_of_ = -1;
};

token* find_token(eng::World& w, double place);
// Tokens whose place is not 23 (the draw token).
double how_many_tokens(eng::World& w);
double token_moving(eng::World& w);
// A new token dealt from the draw token: it grows from the draw token and travels to the drawn place.
token* deal_incoming(token& draw_token);

// Colours travel through the stack as numbers (0xRRGGBB).
double colour_number(eng::Colour c);
eng::Colour number_colour(double n);
// Brings v toward goal by step without passing it.
void approach(double& v, double goal, double step);

}  // namespace tx
