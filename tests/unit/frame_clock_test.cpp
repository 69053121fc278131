// The fixed-step frame clock: 60 game frames a second at any display refresh, jitter or not, and only a few
// frames of catching up after a stall.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/frame_clock.h"

namespace {

TEST(FrameClock, SixtyFramesASecondAtAnyRefresh) {
  struct Case {
    double hz;
    double jitter_ms;  // each beat early or late by up to this much
    int most_per_beat;
  };
  const Case cases[] = {{60, 0, 1}, {60, 1.5, 2}, {59.94, 0, 2}, {50, 0, 2}, {75, 0, 1},
                        {90, 0, 1}, {120, 0, 1}, {120, 1, 1},    {144, 0, 1}, {30, 0, 3}};
  for (const Case& c : cases) {
    eng::FrameClock clock;
    const double beat = 1000 / c.hz;
    int frames = 0, most = 0;
    const int beats = int(std::lround(10 * c.hz));
    for (int i = 0; i <= beats; ++i) {
      // A fixed pattern of early and late beats, no randomness.
      const double wobble = c.jitter_ms * std::sin(i * 2.4);
      const int n = clock.frames_due(1000 + i * beat + (i == 0 || i == beats ? 0 : wobble));
      frames += n;
      if (i > 0) most = std::max(most, n);
    }
    EXPECT_NEAR(frames, 601, 1) << c.hz << " Hz, jitter " << c.jitter_ms;
    EXPECT_LE(most, c.most_per_beat) << c.hz << " Hz, jitter " << c.jitter_ms;
  }
}

TEST(FrameClock, AStallCostsAFewFramesThenTheStepIsSteadyAgain) {
  eng::FrameClock clock(60, 4);
  double t = 0;
  EXPECT_EQ(clock.frames_due(t), 1);
  for (int i = 0; i < 60; ++i) clock.frames_due(t += 1000.0 / 60);
  EXPECT_EQ(clock.frames_due(t += 5000), 4) << "a tab back from the background";
  int after = 0;
  for (int i = 0; i < 60; ++i) after += clock.frames_due(t += 1000.0 / 60);
  EXPECT_EQ(after, 60) << "nothing of the stall is raced afterwards";
  EXPECT_EQ(clock.frames_due(t), 0) << "a second beat at the same time";
  EXPECT_EQ(clock.frames_due(t - 50), 0) << "a clock that went back";
}

}  // namespace
