// The two looping music tracks: 0 for the playing field, 3 for the menus.
#include "music.h"

#include <cmath>
#include <map>
#include <tuple>

#include "composer.h"
#include "instruments.h"
#include "loudness.h"

namespace synth {

namespace {

struct Levels {
  float bass, pad, keys, lead, kick, rim, shaker;
};

struct Piece {
  Style style;
  Levels levels;
};

// A whole bar must be a whole number of samples, or the loop would drift against the beat.
constexpr bool whole_bar(int bpm) { return (4 * 60 * kRate) % bpm == 0; }
static_assert(whole_bar(112) && whole_bar(90));

// Playing field: C major at 112 bpm, mallet melody over eighth-note keys, steady soft kit.
Piece playing_field() {
  const Chord Cmaj7{36, Quality::maj7}, Am7{45, Quality::m7}, Dm7{38, Quality::m7}, Gsus{43, Quality::sus4},
      Fmaj7{41, Quality::maj7}, Em7{40, Quality::m7}, G7{43, Quality::dom7};
  Style s;
  s.bpm = 112;
  s.key = 0;
  s.chords = {Cmaj7, Am7, Dm7, Gsus, Cmaj7, Am7, Dm7, G7, Fmaj7, Em7, Dm7, Cmaj7, Fmaj7, Em7, Dm7, G7};
  s.plan = {kFresh, kFresh, kFresh, kCadence, 0, 1, kFresh, kCadence,
            kFresh, kFresh, kFresh, kCadence, 8, 9, kFresh, kCadence};
  s.cells = {{{0, 1}, {1, 0.5}, {1.5, 0.5}, {2, 1.5}, {3.5, 0.5}},
             {{0, 0.5}, {0.5, 0.5}, {1, 1}, {2, 0.5}, {2.5, 1.5}},
             {{0, 1.5}, {1.5, 1.5}, {3, 1}},
             {{0.5, 0.5}, {1, 0.5}, {1.5, 1}, {2.5, 0.5}, {3, 1}},
             {{0, 0.5}, {0.5, 0.5}, {1, 0.5}, {1.5, 0.5}, {2, 2}}};
  s.cadence = {{0, 1}, {1, 2.5}};
  s.bass = {{0, 1.4, 0}, {1.5, 0.45, 7}, {2, 0.9, 0}, {3, 0.45, 12}, {3.5, 0.45, 7}};
  s.arp = {0, 1, 2, 3, 4, 3, 2, 1};
  s.lead = Voice::mallet;
  s.lead_low = 72;
  s.lead_high = 86;
  s.arp_low = 62;
  s.swing = 0.0;
  s.echo_beats = 0.75;
  s.lively = true;
  s.seed = 0x7011;
  return {s, {0.30f, 0.16f, 0.20f, 0.27f, 0.22f, 0.26f, 0.18f}};
}

// Menus: F major at 90 bpm, lightly swung, a breathy flute over slow keys and a sparse kit.
Piece menus() {
  const Chord Fmaj7{41, Quality::maj7}, Dm7{38, Quality::m7}, Bbmaj7{46, Quality::maj7}, Csus{36, Quality::sus4},
      Am7{45, Quality::m7}, C7{36, Quality::dom7}, Fadd9{41, Quality::add9}, Gm7{43, Quality::m7};
  Style s;
  s.bpm = 90;
  s.key = 5;
  s.chords = {Fmaj7, Dm7, Bbmaj7, Csus, Fmaj7, Am7, Bbmaj7, C7, Dm7, Am7, Bbmaj7, Fadd9, Gm7, Am7, Bbmaj7, Csus};
  s.plan = {kFresh, kFresh, kFresh, kCadence, 0, kFresh, 2, kCadence,
            kFresh, kFresh, 2, kCadence, kFresh, 9, kFresh, kCadence};
  s.cells = {{{0, 2}, {2, 1}, {3, 1}},
             {{0, 1.5}, {1.5, 0.5}, {2, 2}},
             {{1, 1}, {2, 2}},
             {{0, 3}, {3, 1}},
             {{0, 1}, {1, 1}, {2, 1}, {3, 1}}};
  s.cadence = {{0, 3.5}};
  s.bass = {{0, 2.8, 0}, {3, 0.9, 7}};
  s.arp = {0, 1, 2, 4, 3, 2, 1, 2};
  s.lead = Voice::flute;
  s.lead_low = 67;
  s.lead_high = 81;
  s.arp_low = 60;
  s.swing = 0.08;
  s.echo_beats = 1.5;
  s.lively = false;
  s.seed = 0x3e05;
  return {s, {0.30f, 0.16f, 0.17f, 0.20f, 0.15f, 0.16f, 0.12f}};
}

Buffer render_note(Voice v, int pitch, double hold, std::uint64_t seed) {
  double hz = midi_hz(pitch);
  switch (v) {
    case Voice::bass: return bass(hz, hold);
    case Voice::pad: return pad(hz, hold, seed);
    case Voice::keys: return epiano(hz, hold);
    case Voice::mallet: return mallet(hz, hold);
    case Voice::flute: return flute(hz, hold);
    case Voice::kick: return kick();
    case Voice::rim: return rim(seed);
    case Voice::shaker: return shaker(seed);
  }
  return {};
}

float level_of(const Levels& l, Voice v) {
  switch (v) {
    case Voice::bass: return l.bass;
    case Voice::pad: return l.pad;
    case Voice::keys: return l.keys;
    case Voice::mallet:
    case Voice::flute: return l.lead;
    case Voice::kick: return l.kick;
    case Voice::rim: return l.rim;
    case Voice::shaker: return l.shaker;
  }
  return 0.0f;
}

Track render(const Piece& piece) {
  const Style& s = piece.style;
  Track track;
  const std::size_t beat = static_cast<std::size_t>(60 * kRate / s.bpm);
  track.bar_samples = 4 * beat;
  track.bars = static_cast<int>(s.chords.size());
  track.samples.assign(track.bar_samples * s.chords.size(), 0.0f);

  // Most notes repeat exactly (same voice, pitch and length), so each is synthesised once.
  std::map<std::tuple<Voice, int, std::size_t, std::uint64_t>, Buffer> cache;
  for (const Note& n : compose(s)) {
    auto start = static_cast<std::size_t>(std::llround(n.beat * static_cast<double>(beat)));
    auto hold = static_cast<std::size_t>(std::llround(n.beats * static_cast<double>(beat)));
    // Drums get one of four noise seeds by their sixteenth in the beat: hits vary, yet each variant is cached.
    auto sixteenth = static_cast<std::uint64_t>(std::llround(n.beat * 4.0)) % 4u;
    auto seed = static_cast<std::uint64_t>(n.pitch) * 131u + sixteenth;
    auto key = std::make_tuple(n.voice, n.pitch, hold, seed);
    auto it = cache.find(key);
    if (it == cache.end())
      it = cache.emplace(key, render_note(n.voice, n.pitch, static_cast<double>(hold) / kRate, seed)).first;
    mix_wrapped(track.samples, it->second, start, level_of(piece.levels, n.voice) * n.level);
  }

  // Loudness first, then hold down the few coinciding attacks that overshoot the ceiling; limiting lowers
  // the loudness a little, so settle both over a few rounds and end on the limiter.
  const double ceiling = db_to_gain(kMusicCeiling);
  for (int round = 0; round < 3; ++round) {
    double gain = db_to_gain(kMusicLoudness - loop_loudness(track.samples));
    for (float& x : track.samples) x *= static_cast<float>(gain);
    if (peak(track.samples) <= ceiling) break;
    limit_loop(track.samples, ceiling, 0.004);
  }
  return track;
}

}  // namespace

Track render_music(int id) {
  if (id == 0) return render(playing_field());
  if (id == 3) return render(menus());
  return {};
}

}  // namespace synth
