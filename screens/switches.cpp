// Music and sound switches: status 1 stands for the volume 0.7, status 0 for silence.
#include "screens/switches.h"

#include "engine/core/world.h"
#include "kit/sound.h"
#include "base/messages.h"
#include "base/settings_store.h"

namespace tx {

namespace {
// Both switches work by polling: after g_sw's step, status is compared with the global volume over
// kOnVolume, and a difference is saved and applied. Switching music also starts the menu track or
// stops the current one.
constexpr double kOnVolume = 0.7;
}  // namespace

void msw_mus::on_create() {
  g_sw::on_create();
  title = msg(world(), Msg::music);
  size = 0.8;
  status = g().vol_mus / kOnVolume;
}

void msw_mus::on_step() {
  g_sw::on_step();
  Globals& gl = g();
  // 0.7 / 0.7 is exactly 1, so a settled switch compares equal and saves nothing.
  if (status == gl.vol_mus / kOnVolume) return;
  eng::World& w = world();
  gl.vol_mus = save_setting(w, "SETTINGS", "music", status * kOnVolume);
  if (gl.vol_mus > 0) play_mus(w, mus_menu);
  else stop_sound(w, int(gl.music), true);
}

void msw_sfx::on_create() {
  g_sw::on_create();
  title = msg(world(), Msg::sound);
  size = 0.8;
  status = g().vol_sfx / kOnVolume;
}

void msw_sfx::on_step() {
  g_sw::on_step();
  Globals& gl = g();
  if (status == gl.vol_sfx / kOnVolume) return;
  gl.vol_sfx = save_setting(world(), "SETTINGS", "sfx", status * kOnVolume);
}

}  // namespace tx
