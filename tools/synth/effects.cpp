// The game's one-shot sound effects, each a short, soft, dry sound that starts and ends in silence.
#include "effects.h"

#include <cmath>

#include "instruments.h"

namespace synth {

namespace {

double time_of(std::size_t i) { return static_cast<double>(i) / kRate; }

// A sine with a little second and third harmonic: rounder than a pure sine, still gentle.
Buffer warm_tone(double hz, double length, double ring) {
  Buffer b(samples_of(length));
  for (std::size_t i = 0; i < b.size(); ++i) {
    double t = time_of(i);
    double w = 2.0 * kPi * hz * t;
    double s = std::sin(w) + 0.2 * std::sin(2.0 * w) + 0.05 * std::sin(3.0 * w);
    b[i] = static_cast<float>(s * std::exp(-t / ring) * ramp(t, 0.012));
  }
  fade_ends(b, 0.0, 0.06);
  return b;
}

// Splash: a rising three-note chime over a soft low note.
Buffer splash_jingle() {
  Buffer b(samples_of(1.0));
  const double notes[3][2] = {{79, 0.0}, {84, 0.13}, {88, 0.26}};
  for (const auto& n : notes)
    mix_at(b, chime(midi_hz(n[0]), 1.0 - n[1], 0.3), samples_of(n[1]), 1.0f);
  mix_at(b, epiano(midi_hz(72), 0.4), samples_of(0.26), 0.3f);
  fade_ends(b, 0.0, 0.08);
  scale_to_peak(b, -6.0);
  return b;
}

// Mode wheel: it ticks every frame the wheel moves, so it is tiny and quiet.
Buffer wheel_tick() {
  Buffer b(samples_of(0.025));
  Rng rng(2);
  Svf filter;
  filter.set(4000.0, 1.2);
  for (std::size_t i = 0; i < b.size(); ++i) {
    double t = time_of(i);
    filter.process(static_cast<float>(rng.bipolar()));
    double s = std::sin(2.0 * kPi * 2200.0 * t) * std::exp(-t / 0.004) + 0.5 * filter.band() * std::exp(-t / 0.0025);
    b[i] = static_cast<float>(s * ramp(t, 0.0004));
  }
  fade_ends(b, 0.0, 0.004);
  scale_to_peak(b, -12.0);
  return b;
}

// The common click: a short wooden "tock" whose pitch falls as it sounds.
Buffer common_click() {
  Buffer b(samples_of(0.06));
  double phase = 0.0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    double t = time_of(i);
    double s = std::sin(2.0 * kPi * phase) * std::exp(-t / 0.012) +
               0.4 * std::sin(2.0 * kPi * 480.0 * t) * std::exp(-t / 0.02);
    b[i] = static_cast<float>(s * ramp(t, 0.0006));
    phase += (900.0 + 500.0 * std::exp(-t / 0.004)) / kRate;
  }
  fade_ends(b, 0.0, 0.01);
  scale_to_peak(b, -8.0);
  return b;
}

// Clock ran out: two warm tones falling a major third, disappointing but not harsh.
Buffer clock_ran_out() {
  Buffer b(samples_of(0.8));
  mix_at(b, warm_tone(midi_hz(76), 0.4, 0.3), 0, 1.0f);
  mix_at(b, warm_tone(midi_hz(72), 0.5, 0.35), samples_of(0.3), 1.0f);
  fade_ends(b, 0.0, 0.05);
  scale_to_peak(b, -6.0);
  return b;
}

// Tokens cleared: a quick bright fifth with a faint octave sparkle.
Buffer tokens_cleared() {
  Buffer b(samples_of(0.5));
  mix_at(b, chime(midi_hz(84), 0.5, 0.16), 0, 1.0f);
  mix_at(b, chime(midi_hz(91), 0.445, 0.16), samples_of(0.055), 0.9f);
  mix_at(b, chime(midi_hz(96), 0.445, 0.1), samples_of(0.055), 0.25f);
  fade_ends(b, 0.0, 0.05);
  scale_to_peak(b, -6.0);
  return b;
}

// Countdown: one short bell ping; it comes once a second, so it must not ring into the next.
Buffer countdown_ping() {
  Buffer b = chime(midi_hz(81), 0.3, 0.1);
  scale_to_peak(b, -8.0);
  return b;
}

// Play disc: band-passed noise whose centre rises and falls with its loudness, like air rushing past.
Buffer play_whoosh() {
  const double length = 0.8;
  Buffer b(samples_of(length));
  Rng rng(13);
  Svf filter;
  for (std::size_t i = 0; i < b.size(); ++i) {
    double x = time_of(i) / length;
    double sweep = x < 0.6 ? std::pow(std::sin(0.5 * kPi * x / 0.6), 2.0) : 1.0 - 0.4 * ramp(x - 0.6, 0.4);
    filter.set(250.0 * std::pow(16.0, sweep), 1.1);
    filter.process(static_cast<float>(rng.bipolar()));
    double amp = x < 0.55 ? std::pow(std::sin(0.5 * kPi * x / 0.55), 2.0)
                          : std::pow(std::cos(0.5 * kPi * (x - 0.55) / 0.45), 2.0);
    b[i] = static_cast<float>((filter.band() + 0.3 * filter.low()) * amp);
  }
  fade_ends(b, 0.005, 0.02);
  scale_to_peak(b, -8.0);
  return b;
}

// Time bonus: started every frame for many frames, so overlapping copies must blend into a steady tone.
// A Hann-shaped sine blip has no edges to click, and 1320 Hz is a whole number of cycles per 1/60 s,
// so copies started one frame apart add in phase instead of beating.
Buffer time_bonus_blip() {
  const double length = 0.04;
  Buffer b(samples_of(length));
  for (std::size_t i = 0; i < b.size(); ++i) {
    double t = time_of(i);
    double w = 2.0 * kPi * 1320.0 * t;
    double s = std::sin(w) + 0.12 * std::sin(2.0 * w);
    b[i] = static_cast<float>(s * std::pow(std::sin(kPi * t / length), 2.0));
  }
  scale_to_peak(b, -12.0);
  return b;
}

// Token tap: a soft bubble pop, its pitch springing up as it sounds.
Buffer token_tap() {
  Buffer b(samples_of(0.08));
  double phase = 0.0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    double t = time_of(i);
    double s = std::sin(2.0 * kPi * phase) * std::exp(-t / 0.02) +
               0.25 * std::sin(2.0 * kPi * 200.0 * t) * std::exp(-t / 0.012);
    b[i] = static_cast<float>(s * ramp(t, 0.001));
    phase += (760.0 - 380.0 * std::exp(-t / 0.008)) / kRate;
  }
  fade_ends(b, 0.0, 0.015);
  scale_to_peak(b, -8.0);
  return b;
}

}  // namespace

Buffer render_effect(int id) {
  switch (id) {
    case 1: return splash_jingle();
    case 2: return wheel_tick();
    case 4: return common_click();
    case 10: return clock_ran_out();
    case 11: return tokens_cleared();
    case 12: return countdown_ping();
    case 13: return play_whoosh();
    case 14: return time_bonus_blip();
    case 16: return token_tap();
    default: return {};
  }
}

}  // namespace synth
