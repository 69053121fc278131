// Random numbers: one engine-wide generator, reproducible when the seed is fixed.
#include "engine/core/random.h"

#include <chrono>
#include <cmath>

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

uint64_t Random::begin_game() {
  if (forced_) {
    forced_ = false;
    return forced_seed_;
  }
  // Under --seed the rounds of a game draw the streams they drew when each round re-seeded on its own.
  if (fixed_) return seed_ * 0x9E3779B97F4A7C15ull + reseeds_;
  return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
         static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) << 1;
}

void Random::force_game_seed(uint64_t seed) {
  forced_ = true;
  forced_seed_ = seed;
}

void Random::seed_round(uint64_t game_seed, int round) {
  if (fixed_) ++reseeds_;
  gen_.seed(game_seed + static_cast<uint64_t>(round));
}

double Random::real(double high) {
  if (!(high > 0)) return 0;
  // A 53-bit canonical number from one 64-bit draw: the draw rounded to a double, divided by 2^64, kept below 1.
  double canonical = static_cast<double>(gen_()) / 18446744073709551616.0;
  if (canonical >= 1.0) canonical = std::nextafter(1.0, 0.0);
  double v = canonical * high;
  return v >= high ? 0 : v;
}

int Random::whole(int low, int high) {
  if (high < low) return low;
  // Lemire's multiply-and-reject on the 128-bit product of a draw and the number of values: no modulo bias.
  const uint64_t values = static_cast<uint64_t>(high) - static_cast<uint64_t>(low) + 1;
  unsigned __int128 product = static_cast<unsigned __int128>(gen_()) * values;
  uint64_t below = static_cast<uint64_t>(product);
  if (below < values) {
    const uint64_t threshold = (0 - values) % values;
    while (below < threshold) {
      product = static_cast<unsigned __int128>(gen_()) * values;
      below = static_cast<uint64_t>(product);
    }
  }
  return static_cast<int>(static_cast<int64_t>(low) + static_cast<int64_t>(product >> 64));
}

}  // namespace eng
