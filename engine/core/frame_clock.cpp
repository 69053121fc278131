// A fixed step against the display's beats, with slack for their jitter.
#include "engine/core/frame_clock.h"

#include <algorithm>

namespace eng {

FrameClock::FrameClock(double frames_per_second, int most_at_once)
    : step_(1000.0 / std::max(1.0, frames_per_second)), most_(std::max(1, most_at_once)) {}

int FrameClock::frames_due(double now_ms) {
  if (!started_) {
    started_ = true;
    last_ = now_ms;
    return 1;
  }
  const double elapsed = std::max(0.0, now_ms - last_);
  last_ = now_ms;
  owed_ += elapsed;
  // A beat a little early still gets its frame (a 60 Hz display's beats wander by a millisecond or two); the
  // frame's time is paid back from the next beat, so over a second exactly 60 run.
  const double slack = step_ / 4;
  int n = 0;
  while (owed_ >= step_ - slack && n < most_) {
    owed_ -= step_;
    ++n;
  }
  if (n == most_ && owed_ >= step_ - slack) owed_ = 0;  // a stall: what is still owed is dropped, not raced
  return n;
}

}  // namespace eng
