// The main page's buttons to today's daily deal and to the statistics page.
#include "screens/daily_buttons.h"

#include "engine/core/world.h"
#include "kit/sound.h"
#include "kit/transitions.h"
#include "base/menu_pages.h"
#include "base/settings_store.h"
#include "scores/daily.h"
#include "screens/menu.h"
#include "services/ads.h"
#include "services/state.h"
#include "puzzle/state.h"

namespace tx {

void place_daily_buttons(eng::World& w, g_rb& b, int index) {
  const bool wide = w.view.w > w.view.h;
  b.x_offset = wide ? 60 : 60 + 120 * index;
  b.y_offset = wide ? -300 - 120 * index : -180;
}

void mb_daily::on_create() {
  g_rb::on_create();
  icon = swf_daily;
  place_daily_buttons(world(), *this, 0);
}

// As the play disc starts a game, without its zoom: the deal is a game of its own rules and seed.
void mb_daily::on_step() {
  place_daily_buttons(world(), *this, 0);
  g_rb::on_step();
  if (!truth(ended)) return;
  ended = 0;
  eng::World& w = world();
  Globals& gl = g();
  puzzle::State& ps = puzzle::state(world());
  services::State& sv = services::state(world());
  ads_RemoveBanner(w);
  stop_sound(w, int(gl.music), true);
  play_sfx(w, sfx_play);
  sv.inter_count = 3;
  gl.games_played = save_setting(w, "STATS", "games_played", gl.games_played + 1);
  ps.extra_data = 0;
  if (menu* m = w.first<menu>()) m->persistent = false;  // the host ends with the last menu scene
  start_daily_game(w);
  rt_fadeto(w, 4);
}

void mb_stats::on_create() {
  g_rb::on_create();
  icon = swf_stats;
  place_daily_buttons(world(), *this, 1);
}

void mb_stats::on_step() {
  place_daily_buttons(world(), *this, 1);
  g_rb::on_step();
  if (truth(ended)) menu_fade(world(), kPageStats);
}

}  // namespace tx
