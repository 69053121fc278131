// Start-up: the first scene's object and the start-up sequence.
#pragma once
#include "base/globals.h"

namespace tx {

void init_globals(eng::World& w);

class init : public Obj {
  ENG_KIND(init, Obj)
 public:
  void on_create() override;
  void on_alarm(int n) override;
};

}  // namespace tx
