// Integrated loudness (ITU-R BS.1770 K-weighting and gating) of a mono buffer that is played as a loop.
#include "loudness.h"

#include <cmath>

namespace synth {

namespace {

struct Biquad {
  double b0, b1, b2, a1, a2;
  double z1 = 0.0, z2 = 0.0;
  double process(double x) {
    double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
};

// The two K-weighting stages, derived for our sample rate from their analogue prototypes
// (the standard lists coefficients for 48 kHz only).
Biquad high_shelf() {
  const double f0 = 1681.974450955533, gain_db = 3.999843853973347, q = 0.7071752369554196;
  double k = std::tan(kPi * f0 / kRate);
  double vh = std::pow(10.0, gain_db / 20.0);
  double vb = std::pow(vh, 0.4996667741545416);
  double a0 = 1.0 + k / q + k * k;
  return {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
          2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

Biquad high_pass() {
  const double f0 = 38.13547087602444, q = 0.5003270373238773;
  double k = std::tan(kPi * f0 / kRate);
  double a0 = 1.0 + k / q + k * k;
  return {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

constexpr double kAbsoluteGate = -70.0;

double block_lufs(double mean_square) { return -0.691 + 10.0 * std::log10(mean_square); }

}  // namespace

double loop_loudness(const Buffer& loop) {
  const std::size_t n = loop.size();
  const std::size_t block = samples_of(0.4), step = samples_of(0.1);
  if (n < block) return kAbsoluteGate;

  Biquad shelf = high_shelf(), hp = high_pass();
  for (float x : loop) hp.process(shelf.process(x));  // settles the filters as if the loop had been playing
  std::vector<double> square(n);
  for (std::size_t i = 0; i < n; ++i) {
    double w = hp.process(shelf.process(loop[i]));
    square[i] = w * w;
  }

  // Prefix sums over two laps make every circular block a subtraction.
  std::vector<double> sum(2 * n + 1, 0.0);
  for (std::size_t i = 0; i < 2 * n; ++i) sum[i + 1] = sum[i] + square[i < n ? i : i - n];

  std::vector<double> blocks;
  for (std::size_t start = 0; start < n; start += step)
    blocks.push_back((sum[start + block] - sum[start]) / static_cast<double>(block));

  auto gated_mean = [&](double gate) {
    double total = 0.0;
    std::size_t count = 0;
    for (double ms : blocks)
      if (ms > 0.0 && block_lufs(ms) > gate) {
        total += ms;
        ++count;
      }
    return count ? total / static_cast<double>(count) : 0.0;
  };
  double ungated = gated_mean(kAbsoluteGate);
  if (ungated <= 0.0) return kAbsoluteGate;
  double result = gated_mean(block_lufs(ungated) - 10.0);
  return result > 0.0 ? block_lufs(result) : kAbsoluteGate;
}

}  // namespace synth
