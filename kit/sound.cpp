// Sound operations over the engine's audio: the player's two switches, no-repeat effects and one music track.
#include "kit/sound.h"

#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "base/globals.h"

namespace tx {

namespace {
// Plays effects and music through the world's audio. The volume globals act both as gain and as
// switch: one that fails truth() ends the call with -1 before any sound starts. The music handle
// alone is kept, so that the next track can stop the one before it.
constexpr int kSfxPriority = 10;
constexpr int kMusicPriority = 5;  // effects win a voice over music

int start_sfx(eng::World& w, int sound) {
  eng::Audio& a = w.audio();
  const int h = a.play(sound, kSfxPriority, false);
  if (h > 0) a.set_gain(h, G(w).vol_sfx);
  return h;
}
}  // namespace

int play_sfx(eng::World& w, int sound) {
  if (!truth(G(w).vol_sfx)) return -1;
  return start_sfx(w, sound);
}

int play_sfx_nr(eng::World& w, int sound) {
  if (!truth(G(w).vol_sfx) || w.audio().asset_playing(sound)) return -1;
  return start_sfx(w, sound);
}

int play_mus(eng::World& w, int music) {
  Globals& g = G(w);
  eng::Audio& a = w.audio();
  if (!truth(g.vol_mus) || a.asset_playing(music)) return -1;
  // A track already playing has returned above and runs on without a restart; only a different one
  // gets here.
  if (g.music > 0) a.stop_handle(int(g.music));
  const int h = a.play(music, kMusicPriority, true);
  // Stored even when play fails, so a stale handle is not stopped later.
  g.music = h;
  if (h > 0) a.set_gain(h, g.vol_mus);
  return h;
}

void stop_sound(eng::World& w, int asset_or_handle, bool is_handle) {
  eng::Audio& a = w.audio();
  if (is_handle) {
    if (a.handle_playing(asset_or_handle)) a.stop_handle(asset_or_handle);
  } else if (a.asset_playing(asset_or_handle)) {
    a.stop_asset(asset_or_handle);
  }
}

}  // namespace tx
