// Start-up: the first scene's object, the start-up sequence and the clamp used everywhere.
#pragma once
#include "startup/globals.h"

namespace tx {

// high when value > high, else low when value < low, else value (the upper bound is tested first).
constexpr double limit_var(double value, double high, double low) {
  return value > high ? high : value < low ? low : value;
}

void init_globals(eng::World& w);

class init : public Obj {
  ENG_KIND(init, Obj)
 public:
  void on_create() override;
  void on_alarm(int n) override;
};

}  // namespace tx
