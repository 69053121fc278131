// Palettes: ten colours held in globals; every drawing reads them when it draws.
#include "base/palette.h"

#include "engine/core/world.h"
#include "base/globals.h"

namespace tx {

namespace {
// Copies one of three fixed colour sets into the globals and hands the background on to the
// scenes. These are two separate steps: setup_colours changes the globals alone, so
// activate_pallette has to follow it, or the scenes keep their former background.
struct Palette {
  uint32_t background, foreground, scoreboard_b, scoreboard_f, leaderboard_text, row[5];
};
// The first set repeats the defaults in Globals, so change both together.
constexpr Palette kPalettes[3] = {
    {0x222328, 0xF3F1E2, 0xE65F2B, 0xF3F1E2, 0xFFFFE6, {0x4ECBDE, 0x15CE87, 0xFACD1E, 0x7A60B6, 0xFD5A48}},
    {0xF2E4DB, 0x777268, 0xA4988D, 0xEDDECB, 0x222328, {0xDDA36E, 0xED573A, 0xEFCE70, 0xC19B15, 0xF47D63}},
    {0x181818, 0xDEE4EF, 0x736C62, 0xF0F0F0, 0xE6E6FF, {0xF7FF79, 0x8CD0C6, 0x8C96D0, 0xACE39D, 0xD08C9E}},
};
}  // namespace

void setup_colours(Globals& g, double p) {
  // The exact comparison lets only 0, 1 and 2 index the table; 3 or 1.5 leaves the current colours
  // in place.
  if (p != 0 && p != 1 && p != 2) return;
  const Palette& c = kPalettes[int(p)];
  g.c_background = eng::rgb(c.background);
  g.c_foreground = eng::rgb(c.foreground);
  g.c_scoreboard_b = eng::rgb(c.scoreboard_b);
  g.c_scoreboard_f = eng::rgb(c.scoreboard_f);
  g.c_leaderboard_text = eng::rgb(c.leaderboard_text);
  for (int i = 0; i < 5; ++i) g.c_row[size_t(i)] = eng::rgb(c.row[i]);
}

void setup_colours(eng::World& w, double p) { setup_colours(G(w), p); }

void activate_pallette(eng::World& w) {
  int first = w.scene_index("rm_menu");
  if (first < 0) return;
  // Scenes with an index below rm_menu keep their own background.
  for (int s = first; s < w.scene_count(); ++s) {
    w.scene_desc(s).background = G(w).c_background;
    w.scene_desc(s).show_background = true;
  }
}

}  // namespace tx
