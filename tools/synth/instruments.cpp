// The voices that effects and music are played on; each renders one note, tail included, ending in silence.
#include "instruments.h"

#include <algorithm>
#include <cmath>

namespace synth {

namespace {

// exp(-t / tau) advanced one sample per call; std::exp per sample would dominate the run time.
class Decay {
 public:
  // The per-sample factor multiplies up to 1/e after `tau` seconds; tau must be above 0.
  explicit Decay(double tau) : step_(std::exp(-1.0 / (tau * kRate))) {}
  double next() {
    // Returns the value from before the step, so the first call gives exactly 1. Call it once per
    // sample, or the decay runs at the wrong speed.
    double v = value_;
    value_ *= step_;
    return v;
  }

 private:
  double value_ = 1.0, step_;
};

double time_of(std::size_t i) { return static_cast<double>(i) / kRate; }

}  // namespace

Buffer chime(double hz, double length, double ring) {
  Buffer b(samples_of(length));
  // Each row holds a frequency ratio, an amplitude and a factor on `ring`: with ring 0.3 the third
  // partial decays with a time constant of 0.045 s.
  const double partials[3][3] = {{1.0, 1.0, 1.0}, {2.756, 0.22, 0.35}, {5.404, 0.06, 0.15}};
  for (const auto& p : partials) {
    // Partials near or above half the sample rate would fold back as false tones; the third one
    // drops out once hz passes about 2960.
    if (hz * p[0] > 16000.0) continue;
    Decay d(ring * p[2]);
    for (std::size_t i = 0; i < b.size(); ++i)
      b[i] += static_cast<float>(p[1] * d.next() * std::sin(2.0 * kPi * hz * p[0] * time_of(i)));
  }
  for (std::size_t i = 0; i < b.size(); ++i) b[i] *= static_cast<float>(ramp(time_of(i), 0.002));
  // Short chimes fade over a fifth of their length instead, e.g. 0.04 s for a 0.2 s note.
  fade_ends(b, 0.0, std::min(0.06, length * 0.2));
  return b;
}

Buffer epiano(double hz, double hold) {
  const double release = 0.3;
  Buffer b(samples_of(hold + release));
  const Table& sine = Table::sine();
  // Higher notes die away sooner: 262 Hz gives 0.9 s and 1048 Hz gives 0.45 s, with the clamp
  // keeping tau between 0.36 and 1.35 s.
  const double tau = 0.9 * std::clamp(std::sqrt(262.0 / hz), 0.4, 1.5);
  Decay amp(tau), index(0.08), tine(0.02);
  const bool has_tine = hz * 7.0 < 14000.0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    double t = time_of(i);
    double phase = hz * t;
    // The modulation index is in radians but Table phases are in cycles, hence the division by 2
    // pi. The index falls from 2.05 towards 0.45, which is what turns the bright attack mellow.
    double mod = (1.6 * index.next() + 0.45) / (2.0 * kPi) * sine.at(phase);
    double s = sine.at(phase + mod);
    double ting = tine.next();
    if (has_tine) s += 0.06 * ting * sine.at(7.0 * phase);
    // The buffer is hold + release long, so the envelope closes just as the samples run out.
    b[i] = static_cast<float>(s * amp.next() * edge_envelope(t, 0.002, hold, release));
  }
  return b;
}

Buffer bass(double hz, double hold) {
  const double release = 0.09;
  Buffer b(samples_of(hold + release));
  const Table& sine = Table::sine();
  Decay body(2.0), bright(0.3);
  for (std::size_t i = 0; i < b.size(); ++i) {
    double t = time_of(i);
    double phase = hz * t;
    double h = bright.next();
    // Squaring h halves its time constant, so the third harmonic fades over 0.15 s and the second
    // over 0.3 s, while the fundamental follows the slower body decay.
    double s = sine.at(phase) + 0.45 * h * sine.at(2.0 * phase) + 0.2 * h * h * sine.at(3.0 * phase);
    b[i] = static_cast<float>(0.8 * s * body.next() * edge_envelope(t, 0.004, hold, release));
  }
  return b;
}

Buffer pad(double hz, double hold, std::uint64_t seed) {
  const double attack = 0.35, release = 0.8;
  Buffer b(samples_of(hold + release));
  const Table& soft = Table::soft();
  Rng rng(seed);
  const double cents[3] = {-6.0, 0.0, 6.0};
  double phases[3], steps[3];
  for (int k = 0; k < 3; ++k) {
    phases[k] = rng.uniform();
    // 1200 cents make an octave, so 6 cents is a factor of about 1.0035; at 220 Hz the outer
    // voices sit roughly 0.76 Hz either side of the middle one and beat slowly against it.
    steps[k] = hz * std::pow(2.0, cents[k] / 1200.0) / kRate;
  }
  // One-pole low-pass at ~2.5 kHz takes the edge off the upper harmonics.
  const double lp = 1.0 - std::exp(-2.0 * kPi * 2500.0 / kRate);
  double smooth = 0.0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    double s = 0.0;
    for (int k = 0; k < 3; ++k) {
      s += soft.at(phases[k]);
      phases[k] += steps[k];
    }
    // Moves about 30% of the way to the average of the three voices on each sample. The envelope
    // is applied after the filter, so its settling from 0 is hidden under the attack.
    smooth += lp * (s / 3.0 - smooth);
    b[i] = static_cast<float>(smooth * edge_envelope(time_of(i), attack, hold, release));
  }
  fade_ends(b, 0.0, 0.01);
  return b;
}

Buffer mallet(double hz, double hold) {
  const double release = 0.25;
  Buffer b(samples_of(hold + release));
  const Table& sine = Table::sine();
  // Longer notes ring longer: a hold of 0.2 s gives 0.32 s, and the cap of 0.9 s is reached at a
  // hold of about 1.86 s.
  Decay body(std::clamp(0.25 + hold * 0.35, 0.25, 0.9)), knock(0.03), click(0.01);
  const bool high_partial = hz * 9.2 < 15000.0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    double t = time_of(i);
    double phase = hz * t;
    double s = sine.at(phase) + 0.25 * knock.next() * sine.at(3.93 * phase);
    double c = click.next();
    if (high_partial) s += 0.08 * c * sine.at(9.2 * phase);
    b[i] = static_cast<float>(s * body.next() * edge_envelope(t, 0.0015, hold, release));
  }
  return b;
}

Buffer flute(double hz, double hold) {
  const double release = 0.18;
  Buffer b(samples_of(hold + release));
  const Table& sine = Table::sine();
  const Table& soft = Table::soft();
  // Seeding from the pitch makes a given note render identically each time.
  Rng rng(static_cast<std::uint64_t>(hz * 1000.0));
  Svf breath;
  breath.set(hz * 2.0, 1.5);
  double phase = 0.0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    double t = time_of(i);
    // No vibrato for the first 0.25 s, then it widens to 0.4% of the pitch, about 7 cents, by 0.65
    // s.
    double depth = 0.004 * ramp(t - 0.25, 0.4);
    double s = 0.8 * sine.at(phase) + 0.25 * soft.at(phase);
    breath.process(static_cast<float>(rng.bipolar()));
    s += 0.12 * breath.band();
    // The frequency varies, so phase is accumulated step by step; hz * t with a changing hz would
    // make the phase jump.
    phase += hz * (1.0 + depth * sine.at(5.0 * t)) / kRate;
    b[i] = static_cast<float>(s * edge_envelope(t, 0.06, hold, release));
  }
  return b;
}

Buffer kick() {
  Buffer b(samples_of(0.4));
  Decay sweep(0.025), amp(0.16);
  double phase = 0.0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    b[i] = static_cast<float>(std::sin(2.0 * kPi * phase) * amp.next() * ramp(time_of(i), 0.001));
    // The pitch drops from 128 Hz towards 48 Hz. Advancing after the sample is written makes the
    // sine start at phase 0.
    phase += (48.0 + 80.0 * sweep.next()) / kRate;
  }
  fade_ends(b, 0.0, 0.05);
  // All three drums are scaled to a peak of 1.0, so the level given at mixing alone sets how loud
  // they are.
  scale_to_peak(b, 0.0);
  return b;
}

Buffer rim(std::uint64_t seed) {
  Buffer b(samples_of(0.12));
  Rng rng(seed);
  Svf band;
  band.set(1900.0, 2.0);
  Decay noise(0.02), tone(0.012);
  for (std::size_t i = 0; i < b.size(); ++i) {
    double t = time_of(i);
    band.process(static_cast<float>(rng.bipolar()));
    // Filtered noise gives the rattle and a shorter 820 Hz tone the knock; each has its own decay.
    double s = 1.5 * band.band() * noise.next() + 0.35 * std::sin(2.0 * kPi * 820.0 * t) * tone.next();
    b[i] = static_cast<float>(s * ramp(t, 0.0008));
  }
  fade_ends(b, 0.0, 0.02);
  scale_to_peak(b, 0.0);
  return b;
}

Buffer shaker(std::uint64_t seed) {
  Buffer b(samples_of(0.07));
  Rng rng(seed);
  Svf filter;
  filter.set(5500.0, 0.7);
  Decay amp(0.018);
  for (std::size_t i = 0; i < b.size(); ++i) {
    filter.process(static_cast<float>(rng.bipolar()));
    // The high-pass output keeps the hiss above about 5.5 kHz, and the 4 ms ramp softens its
    // onset.
    b[i] = static_cast<float>(filter.high() * amp.next() * ramp(time_of(i), 0.004));
  }
  fade_ends(b, 0.0, 0.015);
  scale_to_peak(b, 0.0);
  return b;
}

}  // namespace synth
