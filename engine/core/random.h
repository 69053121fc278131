// The one random generator of the program. Re-seeding from "time" draws from a repeatable sequence under --seed.
// The draws are our own, written out as libstdc++ 12 makes them: the standard's distributions are not specified
// exactly, and libc++ (the browser build) draws other numbers from the same seed, while mt19937_64 itself is.
#pragma once
#include <cstdint>
#include <random>

namespace eng {

class Random {
 public:
  void fix_seed(uint64_t seed);  // every later reseed_from_time draws from a sequence made from this seed
  void reseed_from_time();
  // A game is played on one seed of its own, kept with its record, so that the same seed and inputs give the same
  // game: the clock only picks it (or the --seed sequence, or the seed of a game being replayed).
  uint64_t begin_game();
  void force_game_seed(uint64_t seed);  // the next begin_game gives this seed
  // Each round draws its own stream from the game's seed, so a round does not depend on what drew before it.
  void seed_round(uint64_t game_seed, int round);
  double real(double high);      // uniform in [0, high)
  int whole(int low, int high);  // uniform in [low, high], both included
  bool fixed() const { return fixed_; }

 private:
  std::mt19937_64 gen_{12345};
  bool fixed_ = false;
  uint64_t seed_ = 0, reseeds_ = 0;
  bool forced_ = false;
  uint64_t forced_seed_ = 0;
};

}  // namespace eng
