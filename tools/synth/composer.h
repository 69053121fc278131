// Writes the notes of a looping piece from a chord progression and a style: bass, pad, arpeggio, melody, drums.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace synth {

enum class Voice { bass, pad, keys, mallet, flute, kick, rim, shaker };

// Positions and lengths are in beats from the start of the loop; a position past the end wraps round.
struct Note {
  Voice voice;
  double beat;
  double beats;
  int pitch;  // MIDI note number; unused by the drums
  float level;
};

enum class Quality { maj7, m7, dom7, sus4, add9 };

struct Chord {
  int root;  // MIDI note of the bass root, 36..47
  Quality quality;
};

struct Rhythm {
  double beat, beats;
};
using Cell = std::vector<Rhythm>;  // the melody's notes in one bar

struct BassStep {
  double beat, beats;
  int interval;  // semitones above the chord's root
};

// What a bar of melody does: a fresh cell, a long cadence note, or a repeat of an earlier bar.
inline constexpr int kFresh = -1;
inline constexpr int kCadence = -2;

struct Style {
  int bpm;
  int key;                    // pitch class of the major key's tonic, 0 = C
  std::vector<Chord> chords;  // one per bar; the number of bars
  std::vector<int> plan;      // one entry per bar: kFresh, kCadence or the bar (0-based) to repeat
  std::vector<Cell> cells;    // the rhythms a fresh bar picks from
  Cell cadence;               // the rhythm of a cadence bar; its last note lands on the root or third
  std::vector<BassStep> bass; // the bass pattern of one bar
  std::array<int, 8> arp;     // indices into the arpeggio's chord tones, one per eighth note
  Voice lead;
  int lead_low, lead_high;  // MIDI range of the melody
  int arp_low;              // lowest arpeggio note
  double swing;             // how late the off-beat eighths come, in beats
  double echo_beats;        // the arpeggio's echo delay
  bool lively;              // busier drums in the second half
  std::uint64_t seed;
};

// Every note of the piece, in no particular order.
std::vector<Note> compose(const Style& style);

// Pitch-class offsets from a chord's root: root, third (or fourth), fifth and the colour tone.
std::array<int, 4> chord_intervals(Quality q);

}  // namespace synth
