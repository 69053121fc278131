// Scene transitions: the cross-fade, the fade from a colour, the fade to a colour and back, and menu page changes.
#pragma once
#include "engine/core/types.h"
#include "base/globals.h"

namespace tx {

class rt_fade_to : public Obj {
  ENG_KIND(rt_fade_to, Obj)
 public:
  int destination = -1;
  double alpha = 1;
  double step = 0;
  int snapshot = -1;
  bool canvas_was_enabled = true;
  void on_create() override;
  void on_draw() override;
  void on_destroy() override;
  ~rt_fade_to() override;
  void dump_fields(nlohmann::json& out) const override;
};

class rt_fade_in : public Obj {
  ENG_KIND(rt_fade_in, Obj)
 public:
  int destination = -1;
  eng::Colour colour = eng::c_white;
  double alpha = 1, alpha_change = -0.05;
  void on_create() override;
  void on_step() override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;
};

class rt_fade_colour : public Obj {
  ENG_KIND(rt_fade_colour, Obj)
 public:
  int destination = -1;
  eng::Colour colour = eng::c_white;
  double alpha = 0, alpha_change = 0.05;
  void on_create() override;
  void on_step() override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;
};

// The scripts. Scenes by number: 2 rm_menu, 3 rm_menu2, 4 rm_playground.
void rt_fadeto(eng::World& w, int scene);
// The kinds rt_fade_in and rt_fade_colour share these scripts' names: create them as `class rt_fade_in`.
void rt_fade_in(eng::World& w, int scene, eng::Colour colour);
void rt_fade_colour(eng::World& w, int scene, eng::Colour colour);
void menu_fade(eng::World& w, double page);
void menu_fade(eng::World& w, double page, eng::Colour colour);

}  // namespace tx
