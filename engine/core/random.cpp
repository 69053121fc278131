// Random numbers: one engine-wide generator, reproducible when the seed is fixed.
#include "engine/core/random.h"

#include <chrono>

namespace eng {

void Random::fix_seed(uint64_t seed) {
  fixed_ = true;
  seed_ = seed;
  reseeds_ = 0;
  gen_.seed(seed);
}

void Random::reseed_from_time() {
  if (fixed_) {
    // A new, repeatable stream per re-seed: the same run gives the same rounds.
    gen_.seed(seed_ * 0x9E3779B97F4A7C15ull + (++reseeds_));
    return;
  }
  gen_.seed(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
}

double Random::real(double high) {
  if (!(high > 0)) return 0;
  std::uniform_real_distribution<double> d(0.0, high);
  double v = d(gen_);
  return v >= high ? 0 : v;
}

int Random::whole(int low, int high) {
  if (high < low) return low;
  std::uniform_int_distribution<int> d(low, high);
  return d(gen_);
}

}  // namespace eng
