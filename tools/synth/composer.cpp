// Writes the notes of a looping piece from a chord progression and a style: bass, pad, arpeggio, melody, drums.
#include "composer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dsp.h"

namespace synth {

namespace {

constexpr int kMajorScale[7] = {0, 2, 4, 5, 7, 9, 11};

int pitch_class(int pitch) { return ((pitch % 12) + 12) % 12; }

bool in_key(int pitch, int key) {
  int pc = pitch_class(pitch - key);
  return std::find(std::begin(kMajorScale), std::end(kMajorScale), pc) != std::end(kMajorScale);
}

// Moves `degrees` steps along the key's scale (negative: down).
int scale_step(int pitch, int degrees, int key) {
  int dir = degrees < 0 ? -1 : 1;
  for (int n = std::abs(degrees); n > 0; --n) {
    do pitch += dir;
    while (!in_key(pitch, key));
  }
  return pitch;
}

// Every pitch in [low, high] whose class is one of the chord's first `count` tones.
std::vector<int> chord_pitches(const Chord& chord, int count, int low, int high) {
  auto iv = chord_intervals(chord.quality);
  std::vector<int> out;
  for (int p = low; p <= high; ++p)
    for (int k = 0; k < count; ++k)
      if (pitch_class(p - chord.root) == iv[static_cast<std::size_t>(k)]) out.push_back(p);
  return out;
}

int nearest(const std::vector<int>& pitches, int target) {
  int best = pitches.front();
  for (int p : pitches)
    if (std::abs(p - target) < std::abs(best - target)) best = p;
  return best;
}

// Off-beat eighths come a little late when the style swings.
double swung(double beat, double swing) {
  double whole = std::floor(beat);
  return std::fabs(beat - whole - 0.5) < 1e-9 ? whole + 0.5 + swing : beat;
}

void write_melody(const Style& s, std::vector<Note>& out) {
  Rng rng(s.seed);
  const int centre = (s.lead_low + s.lead_high) / 2;
  std::vector<std::vector<Note>> bars(s.chords.size());
  int prev = nearest(chord_pitches(s.chords.front(), 3, s.lead_low, s.lead_high), centre);
  int before = prev;  // the note before `prev`, to keep a pitch from sounding three times running

  for (std::size_t bar = 0; bar < s.chords.size(); ++bar) {
    const int plan = s.plan[bar];
    const double bar_start = 4.0 * static_cast<double>(bar);
    if (plan >= 0) {
      const auto& source = bars[static_cast<std::size_t>(plan)];
      for (Note n : source) {
        n.beat += bar_start - 4.0 * plan;
        bars[bar].push_back(n);
      }
      if (source.size() >= 2) before = source[source.size() - 2].pitch;
      if (!source.empty()) prev = source.back().pitch;
      continue;
    }
    const Chord& chord = s.chords[bar];
    auto pick = [&] { return static_cast<std::size_t>(rng.below(static_cast<int>(s.cells.size()))); };
    const Cell& cell = plan == kCadence ? s.cadence : s.cells[pick()];
    for (std::size_t k = 0; k < cell.size(); ++k) {
      const Rhythm& r = cell[k];
      const bool resolve = plan == kCadence && k + 1 == cell.size();
      const bool on_strong_beat = r.beat == std::floor(r.beat) && static_cast<int>(r.beat) % 2 == 0;
      const bool strong = resolve || r.beats >= 1.5 || on_strong_beat;
      int pitch;
      if (resolve) {
        pitch = nearest(chord_pitches(chord, 2, s.lead_low, s.lead_high), prev);
      } else if (strong) {
        // A leap of up to a third either way, drawn back towards the middle so the line does not sink.
        auto tones = chord_pitches(chord, 4, s.lead_low, s.lead_high);
        pitch = nearest(tones, prev + rng.below(9) - 4 + (centre - prev) / 3);
        if (pitch == prev && pitch == before) pitch = nearest(tones, pitch + (pitch < centre ? 3 : -3));
      } else {
        // Passing notes walk the scale, leaning back towards the middle of the range.
        int up_chance = prev > centre + 4 ? 30 : prev < centre - 4 ? 70 : 50;
        int dir = rng.below(100) < up_chance ? 1 : -1;
        pitch = scale_step(prev, dir * (rng.below(3) == 0 ? 2 : 1), s.key);
        if (pitch > s.lead_high || pitch < s.lead_low) pitch = scale_step(prev, -dir, s.key);
      }
      bars[bar].push_back({s.lead, bar_start + swung(r.beat, s.swing), r.beats * 0.95, pitch, strong ? 1.0f : 0.85f});
      before = prev;
      prev = pitch;
    }
  }
  for (const auto& b : bars) out.insert(out.end(), b.begin(), b.end());
}

void write_harmony(const Style& s, std::vector<Note>& out) {
  for (std::size_t bar = 0; bar < s.chords.size(); ++bar) {
    const Chord& chord = s.chords[bar];
    const double bar_start = 4.0 * static_cast<double>(bar);
    auto iv = chord_intervals(chord.quality);

    for (const BassStep& b : s.bass)
      out.push_back({Voice::bass, bar_start + b.beat, b.beats, chord.root + b.interval, b.beat == 0.0 ? 1.0f : 0.8f});

    // Pad: the chord's upper tones, each in the octave from F#3, held across the bar.
    for (std::size_t k = 1; k < 4; ++k) {
      int p = 54 + pitch_class(chord.root + iv[k] - 54);
      out.push_back({Voice::pad, bar_start, 3.92, p, 1.0f});
    }

    std::vector<int> tones;
    for (int offset : iv) tones.push_back(s.arp_low + pitch_class(chord.root + offset - s.arp_low));
    std::sort(tones.begin(), tones.end());
    tones.push_back(tones.front() + 12);
    for (std::size_t k = 0; k < 8; ++k) {
      // Odd bars run the figure backwards so that two bars make one longer gesture.
      int idx = s.arp[bar % 2 == 0 ? k : 7 - k];
      double beat = bar_start + swung(0.5 * static_cast<double>(k), s.swing);
      int pitch = tones[static_cast<std::size_t>(idx)];
      float level = k % 2 == 0 ? 1.0f : 0.8f;
      out.push_back({Voice::keys, beat, 0.45, pitch, level});
      out.push_back({Voice::keys, beat + s.echo_beats, 0.45, pitch, level * 0.3f});
    }
  }
}

void write_drums(const Style& s, std::vector<Note>& out) {
  const std::size_t bars = s.chords.size();
  for (std::size_t bar = 0; bar < bars; ++bar) {
    const double b0 = 4.0 * static_cast<double>(bar);
    const bool second_half = bar >= bars / 2;
    out.push_back({Voice::kick, b0, 0.0, 0, 1.0f});
    if (s.lively) {
      out.push_back({Voice::kick, b0 + 2.0, 0.0, 0, 0.9f});
      if (bar % 2 == 1) out.push_back({Voice::kick, b0 + 3.5, 0.0, 0, 0.55f});
      out.push_back({Voice::rim, b0 + 1.0, 0.0, 0, 1.0f});
      out.push_back({Voice::rim, b0 + 3.0, 0.0, 0, 1.0f});
    } else {
      out.push_back({Voice::kick, b0 + 2.5, 0.0, 0, 0.6f});
      out.push_back({Voice::rim, b0 + 2.0, 0.0, 0, 1.0f});
    }
    for (int k = 0; k < 8; ++k) {
      double beat = 0.5 * k;
      out.push_back({Voice::shaker, b0 + swung(beat, s.swing), 0.0, 0, k % 2 == 1 ? 1.0f : 0.6f});
      if (s.lively && second_half) out.push_back({Voice::shaker, b0 + beat + 0.25, 0.0, 0, 0.35f});
    }
  }
}

}  // namespace

std::array<int, 4> chord_intervals(Quality q) {
  switch (q) {
    case Quality::maj7: return {0, 4, 7, 11};
    case Quality::m7: return {0, 3, 7, 10};
    case Quality::dom7: return {0, 4, 7, 10};
    case Quality::sus4: return {0, 5, 7, 10};
    case Quality::add9: return {0, 4, 7, 2};
  }
  return {0, 4, 7, 0};
}

std::vector<Note> compose(const Style& style) {
  std::vector<Note> notes;
  write_harmony(style, notes);
  write_melody(style, notes);
  write_drums(style, notes);
  return notes;
}

}  // namespace synth
