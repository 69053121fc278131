// Round buttons of the menu pages that lead to another page or out of the program.
#pragma once
#include "kit/widgets.h"

namespace tx {

class mb_help : public g_rb {
  ENG_KIND(mb_help, g_rb)
 public:
  void on_create() override;
  void on_step() override;
};

class mb_podium : public g_rb {
  ENG_KIND(mb_podium, g_rb)
 public:
  void on_create() override;
  void on_step() override;
};

class mb_settings : public g_rb {
  ENG_KIND(mb_settings, g_rb)
 public:
  void on_create() override;
  void on_step() override;
};

// Back to the main page; the Back key presses it too.
class mb_backmain : public g_rb {
  ENG_KIND(mb_backmain, g_rb)
 public:
  void on_create() override;
  void on_step() override;
  void on_key_release(eng::Key k) override;
};

// Leave button: asks with a confirm dialog, then lets the menu host end the program.
class mb_exit : public g_rb {
  ENG_KIND(mb_exit, g_rb)
 public:
  int confirm = -1;  // instance id of its open dialog

  void on_create() override;
  void on_step() override;
  void on_key_release(eng::Key k) override;
  void dump_fields(nlohmann::json& out) const override;

 private:
  bool declined_ = false;  // answered no: the main page is being rebuilt
};

}  // namespace tx
