// Checks the synthesised sounds: lengths, peak levels, silent edges, loudness and the music's loop seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "effects.h"
#include "loudness.h"
#include "music.h"
#include "wav.h"

namespace synth {
namespace {

double dbfs(float linear) { return 20.0 * std::log10(std::max(linear, 1e-9f)); }

struct EffectCase {
  int id;
  double seconds;
  double peak_dbfs;
};

const EffectCase kEffects[] = {
    {1, 1.0, -6.0},  {2, 0.025, -12.0}, {4, 0.06, -8.0},  {10, 0.8, -6.0}, {11, 0.5, -6.0},
    {12, 0.3, -8.0}, {13, 0.8, -8.0},   {14, 0.04, -12.0}, {16, 0.08, -8.0},
};

TEST(Effects, LengthPeakAndSilentEdges) {
  for (const EffectCase& c : kEffects) {
    SCOPED_TRACE("effect " + std::to_string(c.id));
    Buffer b = render_effect(c.id);
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(b.size(), samples_of(c.seconds));
    EXPECT_NEAR(dbfs(peak(b)), c.peak_dbfs, 0.01);
    // A sound that does not start and end at rest clicks when the mixer starts or stops it.
    EXPECT_EQ(b.front(), 0.0f);
    EXPECT_LT(std::fabs(b.back()), 1e-4f);
    EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](float s) { return std::isfinite(s); }));
  }
}

TEST(Effects, RenderingIsDeterministic) {
  for (const EffectCase& c : kEffects) EXPECT_EQ(render_effect(c.id), render_effect(c.id)) << c.id;
}

class MusicTrack : public ::testing::TestWithParam<int> {
 protected:
  static const Track& track(int id) {
    static const Track tracks[2] = {render_music(0), render_music(3)};
    return tracks[id == 0 ? 0 : 1];
  }
};

TEST_P(MusicTrack, IsAWholeNumberOfBarsOfAtLeastThirtySeconds) {
  const Track& t = track(GetParam());
  ASSERT_GT(t.bar_samples, 0u);
  EXPECT_EQ(t.samples.size(), t.bar_samples * static_cast<std::size_t>(t.bars));
  EXPECT_GE(t.samples.size(), samples_of(30.0));
}

TEST_P(MusicTrack, LoudnessAndPeakAreOnTarget) {
  const Track& t = track(GetParam());
  EXPECT_NEAR(loop_loudness(t.samples), kMusicLoudness, 0.5);
  EXPECT_LE(dbfs(peak(t.samples)), kMusicCeiling + 0.01);
}

TEST_P(MusicTrack, LoopSeamContinuesTheWaveform) {
  // Playing the loop twice in a row, the step from the last sample to the first must look like the steps
  // just before it. Tails cut off at the end or missing from the start show up as a jump many times larger.
  const Buffer& s = track(GetParam()).samples;
  const std::size_t n = s.size();
  float before = 0.0f;
  for (std::size_t i = n - 33; i + 1 < n; ++i) before = std::max(before, std::fabs(s[i + 1] - s[i]));
  float seam = std::fabs(s.front() - s.back());
  EXPECT_LE(seam, 2.0f * before + 1e-4f) << "last sample " << s.back() << ", first " << s.front();
}

INSTANTIATE_TEST_SUITE_P(Tracks, MusicTrack, ::testing::Values(0, 3));

TEST(Music, RenderingIsDeterministic) { EXPECT_EQ(render_music(3).samples, render_music(3).samples); }

TEST(MixWrapped, TailsRunOnFromTheStart) {
  struct Case {
    std::size_t loop, start, length;
  };
  const Case cases[] = {
      {10, 2, 5},   // fits
      {10, 7, 6},   // rings 3 samples past the end
      {10, 15, 3},  // starts past the end (an echo of the last note)
      {10, 4, 25},  // longer than the loop: wraps twice
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "start " << c.start << " length " << c.length);
    Buffer loop(c.loop, 0.0f), note(c.length);
    for (std::size_t i = 0; i < c.length; ++i) note[i] = static_cast<float>(i + 1);
    mix_wrapped(loop, note, c.start, 0.5f);
    Buffer expected(c.loop, 0.0f);
    for (std::size_t i = 0; i < c.length; ++i) expected[(c.start + i) % c.loop] += 0.5f * note[i];
    EXPECT_EQ(loop, expected);
  }
}

TEST(LimitLoop, HoldsPeaksDownAndDipsEvenlyAcrossTheSeam) {
  // A peak on the first sample: the gain must dip on both sides of the seam alike, or the loop would
  // jump in level each time it comes round.
  Buffer loop(1000, 0.5f);
  loop[0] = 1.0f;
  limit_loop(loop, 0.8, 0.0002);
  EXPECT_LE(peak(loop), 0.8f);
  EXPECT_LT(loop[1], 0.5f);
  for (std::size_t k = 1; k < 30; ++k) EXPECT_FLOAT_EQ(loop[k], loop[loop.size() - k]) << k;
  EXPECT_EQ(loop[500], 0.5f);  // far from the peak nothing changes
}

TEST(Loudness, FullScaleSineReadsAsTheStandardSays) {
  // BS.1770: a 997 Hz sine at 0 dBFS peak measures -3.01 LUFS; at -20 dB it reads 20 LU lower.
  for (double level_db : {0.0, -20.0}) {
    Buffer b(samples_of(5.0));
    for (std::size_t i = 0; i < b.size(); ++i)
      b[i] = static_cast<float>(db_to_gain(level_db) * std::sin(2.0 * kPi * 997.0 * static_cast<double>(i) / kRate));
    EXPECT_NEAR(loop_loudness(b), -3.01 + level_db, 0.05) << level_db;
  }
  EXPECT_EQ(loop_loudness(Buffer(samples_of(2.0), 0.0f)), -70.0);
}

TEST(Wav, HeaderAndSamples) {
  auto bytes = encode_wav({0.0f, 1.0f, -1.0f, 2.0f, 0.5f});
  ASSERT_EQ(bytes.size(), 44u + 10u);
  auto u16 = [&](std::size_t at) { return static_cast<unsigned>(bytes[at] | bytes[at + 1] << 8); };
  auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  auto s16 = [&](std::size_t at) { return static_cast<int>(static_cast<std::int16_t>(u16(at))); };
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(u32(4), 36u + 10u);
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u16(20), 1u);       // PCM
  EXPECT_EQ(u16(22), 1u);       // mono
  EXPECT_EQ(u32(24), 44100u);   // sample rate
  EXPECT_EQ(u32(28), 88200u);   // bytes per second
  EXPECT_EQ(u16(32), 2u);       // block align
  EXPECT_EQ(u16(34), 16u);      // bits
  EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
  EXPECT_EQ(u32(40), 10u);
  EXPECT_EQ(s16(44), 0);
  EXPECT_EQ(s16(46), 32767);
  EXPECT_EQ(s16(48), -32767);
  EXPECT_EQ(s16(50), 32767);  // clamped, not wrapped round
  EXPECT_EQ(s16(52), 16384);
}

}  // namespace
}  // namespace synth
