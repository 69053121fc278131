// Game frames from a display's own beats: the game always steps 60 times a second of wall time, whether the
// display shows 50, 60, 120 or 144 pictures a second, and a stall (a tab in the background, a long garbage
// collection) costs only a few frames of catching up instead of a burst of hundreds.
#pragma once

namespace eng {

class FrameClock {
 public:
  explicit FrameClock(double frames_per_second = 60, int most_at_once = 4);
  // The display's beat at `now_ms` (any monotonic clock in milliseconds): how many game frames to run before
  // showing this picture. The first beat runs one.
  int frames_due(double now_ms);
  double step_ms() const { return step_; }

 private:
  double step_;
  int most_;
  double owed_ = 0;  // milliseconds of game time not yet stepped (a little below zero when a frame came early)
  double last_ = 0;
  bool started_ = false;
};

}  // namespace eng
