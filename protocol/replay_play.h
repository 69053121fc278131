// Plays a recorded game again in the game's own code, with nothing drawn, heard or kept, and says how it ended.
// The service calls it; the game implements it, so the rules it checks against are the rules that were played.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "replay.h"

namespace replay {

struct Outcome {
  std::string refusal;  // empty when the replay played through to the game's end page
  long long score = 0, extra = 0;
  int table = -1;
  uint32_t frames = 0;  // frames played
  uint32_t taps = 0;    // presses
  std::vector<long long> round_scores;  // the score as each round ended
};

// One per thread: its game world is made once and started afresh for each replay.
class Player {
 public:
  Player();
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;
  Outcome play(const Replay& r);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace replay
