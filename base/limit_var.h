// The clamp every kind uses for positions, fades and counters.
#pragma once

namespace tx {

// high when value > high, else low when value < low, else value (the upper bound is tested first).
constexpr double limit_var(double value, double high, double low) {
  return value > high ? high : value < low ? low : value;
}

}  // namespace tx
