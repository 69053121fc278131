// A recorded game's inputs handed to the game frame by frame, as they reached it when it was played: the service's
// verifier feeds them to an undrawn game, a replay watched in the game to the one on the screen.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/world.h"
#include "protocol/replay.h"

namespace tx {

class ReplayFeed {
 public:
  // The replay outlives the feed.
  explicit ReplayFeed(const replay::Replay& r) : r_(r) {}
  const replay::Replay& replay() const { return r_; }
  // Frame f's inputs (frames counted from the playing field's first, asked for in order) appended to `out`; a
  // pause or resume sets `paused`, the device's background state.
  void frame_inputs(uint32_t f, std::vector<eng::InputEvent>& out, bool& paused);
  uint32_t taps() const { return taps_; }  // presses handed out so far
  bool over(uint32_t f) const { return f >= r_.frames; }

 private:
  const replay::Replay& r_;
  size_t next_ = 0;
  uint32_t taps_ = 0;
};

}  // namespace tx
