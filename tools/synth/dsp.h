// Sample-level building blocks shared by the effects and the music: noise, tables, edges, filters, mixing.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace synth {

inline constexpr int kRate = 44100;
inline constexpr double kPi = 3.14159265358979323846;

using Buffer = std::vector<float>;

std::size_t samples_of(double seconds);
double midi_hz(double note);
double db_to_gain(double db);

// Own generator: the standard distributions differ between libraries, and the sounds must be byte-identical
// wherever the build runs.
class Rng {
 public:
  explicit Rng(std::uint64_t seed);
  std::uint64_t next();
  double uniform();  // [0, 1)
  double bipolar();  // [-1, 1)
  int below(int n);  // [0, n)

 private:
  std::uint64_t state_;
};

// One period of a band-limited waveform, read with linear interpolation; phases are in cycles.
class Table {
 public:
  static const Table& sine();
  static const Table& soft();  // every harmonic at 1/n^2: a mellow, rounded saw

  // Inline: called several times per sample for every note, it is the tool's hottest function.
  float at(double phase) const {
    double pos = (phase - std::floor(phase)) * kSize;
    auto i = static_cast<std::size_t>(pos);
    if (i >= kSize) i = kSize - 1;
    auto frac = static_cast<float>(pos - static_cast<double>(i));
    return data_[i] + (data_[i + 1] - data_[i]) * frac;
  }

 private:
  static constexpr std::size_t kSize = 4096;
  explicit Table(const std::vector<double>& harmonics);
  std::vector<float> data_;  // kSize entries and a copy of the first, so interpolation never wraps
};

// Raised-cosine ramp from 0 (t <= 0) to 1 (t >= length); used for every attack and release so that no
// sound starts or stops with a step.
double ramp(double t, double length);

// Attack, then hold until `hold` seconds, then release; the product of two ramps.
double edge_envelope(double t, double attack, double hold, double release);

// Topology-preserving state-variable filter: stays stable while its cutoff moves every sample.
class Svf {
 public:
  void set(double hz, double q);
  void process(float in);
  float low() const { return low_; }
  float band() const { return band_; }
  float high() const { return high_; }

 private:
  double g_ = 0.0, k_ = 1.0, ic1_ = 0.0, ic2_ = 0.0;
  float low_ = 0.0f, band_ = 0.0f, high_ = 0.0f;
};

// Adds src into dst from `start` on, wrapping past the end back to the beginning, so a note that rings past
// the end of a loop is heard at its start.
void mix_wrapped(Buffer& dst, const Buffer& src, std::size_t start, float gain);

// Adds src into dst from `start` on, dropping whatever falls past the end.
void mix_at(Buffer& dst, const Buffer& src, std::size_t start, float gain);

float peak(const Buffer& b);

// Brick-wall peak limiter for a loop: the gain needed at each sample is held over `window` seconds on both
// sides and then averaged over the same span, so it dips smoothly around a peak and never lets one through.
// Every index wraps, so the gain curve is as continuous across the seam as anywhere else.
void limit_loop(Buffer& loop, double ceiling, double window);
void scale_to_peak(Buffer& b, double dbfs);

// Ramps both ends to exact silence.
void fade_ends(Buffer& b, double in_seconds, double out_seconds);

}  // namespace synth
