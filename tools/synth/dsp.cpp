// Sample-level building blocks shared by the effects and the music: noise, tables, edges, filters, mixing.
#include "dsp.h"

#include <algorithm>
#include <cmath>

namespace synth {

// Rounds to the nearest sample, so a product that lands just under a whole number does not lose
// one; `seconds` must not be negative, as the unsigned cast would turn it into a huge count.
std::size_t samples_of(double seconds) { return static_cast<std::size_t>(std::llround(seconds * kRate)); }

double midi_hz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

double db_to_gain(double db) { return std::pow(10.0, db / 20.0); }

// splitmix64: tiny, fast and good enough for audio noise.
Rng::Rng(std::uint64_t seed) : state_(seed) {}

std::uint64_t Rng::next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The top 53 bits fill a double's mantissa exactly, and the factor is 2^-53, so the largest result
// is 1 - 2^-53 and never 1.
double Rng::uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

double Rng::bipolar() { return uniform() * 2.0 - 1.0; }

int Rng::below(int n) { return static_cast<int>(uniform() * n); }

Table::Table(const std::vector<double>& harmonics) : data_(kSize + 1) {
  for (std::size_t i = 0; i < kSize; ++i) {
    double v = 0.0;
    for (std::size_t h = 0; h < harmonics.size(); ++h)
      v += harmonics[h] * std::sin(2.0 * kPi * static_cast<double>((h + 1) * i) / kSize);
    data_[i] = static_cast<float>(v);
  }
  // Lets at() read data_[i + 1] even in the last cell, i = kSize - 1.
  data_[kSize] = data_[0];
}

const Table& Table::sine() {
  // Built on first use; C++ makes that initialisation thread-safe, which matters because main
  // renders assets on several threads at once.
  static const Table table({1.0});
  return table;
}

const Table& Table::soft() {
  // 10 harmonics keep the table free of aliasing for every note the music uses (up to ~1.3 kHz).
  static const Table table([] {
    std::vector<double> h;
    for (int n = 1; n <= 10; ++n) h.push_back(0.8 / (n * n));
    return h;
  }());
  return table;
}

double ramp(double t, double length) {
  // Both early returns come before the division, so a length of 0 gives a plain step instead of 0
  // / 0.
  if (t <= 0.0) return 0.0;
  if (t >= length) return 1.0;
  return 0.5 - 0.5 * std::cos(kPi * t / length);
}

double edge_envelope(double t, double attack, double hold, double release) {
  // `hold` counts from the start of the note, not from the end of the attack, and the result
  // reaches 0 at hold + release.
  return ramp(t, attack) * (1.0 - ramp(t - hold, release));
}

void Svf::set(double hz, double q) {
  // The tangent below blows up at half the sample rate, so the cutoff stops at 19845 Hz.
  hz = std::clamp(hz, 10.0, kRate * 0.45);
  g_ = std::tan(kPi * hz / kRate);
  k_ = 1.0 / q;
}

void Svf::process(float in) {
  double a1 = 1.0 / (1.0 + g_ * (g_ + k_));
  double a2 = g_ * a1;
  double a3 = g_ * a2;
  double v3 = in - ic2_;
  double v1 = a1 * ic1_ + a2 * v3;
  double v2 = ic2_ + a2 * ic1_ + a3 * v3;
  // The two integrator states carry over to the next sample, so they change only after v1 and v2
  // have been worked out from the old ones.
  ic1_ = 2.0 * v1 - ic1_;
  ic2_ = 2.0 * v2 - ic2_;
  low_ = static_cast<float>(v2);
  band_ = static_cast<float>(v1);
  high_ = static_cast<float>(in - k_ * v1 - v2);
}

void mix_wrapped(Buffer& dst, const Buffer& src, std::size_t start, float gain) {
  if (dst.empty()) return;
  // One modulo suffices here; a src longer than dst simply laps round and adds onto itself.
  std::size_t pos = start % dst.size();
  for (float s : src) {
    dst[pos] += gain * s;
    if (++pos == dst.size()) pos = 0;
  }
}

void mix_at(Buffer& dst, const Buffer& src, std::size_t start, float gain) {
  for (std::size_t i = 0; i < src.size() && start + i < dst.size(); ++i) dst[start + i] += gain * src[i];
}

float peak(const Buffer& b) {
  float p = 0.0f;
  for (float s : b) p = std::max(p, std::fabs(s));
  return p;
}

void limit_loop(Buffer& loop, double ceiling, double window) {
  const std::size_t n = loop.size();
  const std::size_t half = samples_of(window);
  // The window of 2 * half + 1 samples must fit in the loop without meeting itself; 0.004 s gives
  // half = 176 and a window of 353.
  if (n <= 2 * half || peak(loop) <= ceiling) return;
  const std::size_t back = n - half;  // adding it steps `half` samples back, modulo n
  auto wrap = [n](std::size_t i) { return i >= n ? i - n : i; };  // for i < 2n
  // Peaks are sparse, so spreading each one's need over its neighbours is cheaper than a sliding minimum.
  std::vector<float> held(n, 1.0f);
  for (std::size_t i = 0; i < n; ++i) {
    float a = std::fabs(loop[i]);
    if (a <= ceiling) continue;
    auto need = static_cast<float>(ceiling / a);
    for (std::size_t k = 0, j = wrap(i + back); k <= 2 * half; ++k, j = wrap(j + 1)) held[j] = std::min(held[j], need);
  }
  // A box average of the held curve stays below every need inside its span: no overshoot.
  const std::size_t width = 2 * half + 1;
  // Starts as the window centred on sample 0, from n - half round to half; each step below adds
  // the sample entering at i + half + 1 and drops the one leaving at i - half.
  double sum = 0.0;
  for (std::size_t k = 0; k < width; ++k) sum += held[wrap(back + k)];
  for (std::size_t i = 0; i < n; ++i) {
    auto gain = static_cast<float>(sum / static_cast<double>(width));
    sum += held[wrap(i + half + 1)] - held[wrap(i + back)];
    // The clamp catches rounding in the running sum, which could leave a peak a hair over the
    // ceiling.
    loop[i] = std::clamp(loop[i] * gain, static_cast<float>(-ceiling), static_cast<float>(ceiling));
  }
}

void scale_to_peak(Buffer& b, double dbfs) {
  float p = peak(b);
  // Silence has no peak to scale, and dividing by it would fill the buffer with NaN.
  if (p <= 0.0f) return;
  auto g = static_cast<float>(db_to_gain(dbfs) / p);
  for (float& s : b) s *= g;
}

void fade_ends(Buffer& b, double in_seconds, double out_seconds) {
  const double n = static_cast<double>(b.size());
  for (std::size_t i = 0; i < b.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    // This is 0 on the last sample and t is 0 on the first, so both are zeroed even when a fade
    // time is 0.
    double left = (n - 1.0 - static_cast<double>(i)) / kRate;
    b[i] *= static_cast<float>(ramp(t, in_seconds) * ramp(left, out_seconds));
  }
}

}  // namespace synth
