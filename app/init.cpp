// The start-up sequence: globals, player's choices and counters, and the services in their fixed order.
#include "app/init.h"

#include <cmath>

#include "engine/core/app.h"
#include "engine/render/gfx.h"
#include "engine/core/random.h"
#include "engine/storage/storage.h"
#include "scores/hiscores.h"
#include "scores/replay_watch.h"
#include "screens/menu.h"
#include "screens/selector.h"
#include "kit/focus_ring.h"
#include "services/ads.h"
#include "services/analytics.h"
#include "services/maker.h"
#include "services/overlay.h"
#include "services/screenshot.h"
#include "base/assets.h"
#include "base/display.h"
#include "base/messages.h"
#include "base/palette.h"
#include "base/settings_store.h"
#include "base/menu_pages.h"
#include "scores/state.h"
#include "puzzle/state.h"
#include "screens/state.h"

namespace tx {

void init::on_create() {
  eng::World& w = world();
  w.debug("Tollix starting up.");
  w.create<check_orientation>(0, 0);
  w.create<focus_ring>(0, 0);
  start_platform_services(w);
  init_globals(w);
  if (w.options && w.options->extra_value(kReplayOption)) {
    auto* r = w.create<replay_watch>(0, 0);
    r->leaving_menu = [](eng::World& wd) {
      if (menu* m = wd.first<menu>()) m->persistent = false;  // the host ends with the last menu scene
      // The wheel sets the mode from its angle every frame until the scene ends: the replay's mode must hold.
      if (selector* s = wd.first<selector>()) s->destroy();
    };
  }
  alarm[0] = 3;
}

void init::on_alarm(int n) {
  if (n != 0) return;
  eng::World& w = world();
  const std::string& named = w.options ? w.options->scene : std::string();
  int target = named.empty() ? -1 : w.scene_index(named);
  if (!named.empty() && target < 0) w.debug("No scene named " + named + "; going on to the splash.");
  w.goto_scene(target >= 0 ? target : w.scene() + 1);
}

void init_globals(eng::World& w) {
  Globals& g = G(w);
  screens::State& sc = screens::state(w);
  puzzle::State& ps = puzzle::state(w);
  scores::State& ss = scores::state(w);
  w.debug("Setting up global variables...");
  w.random().reseed_from_time();

  // A file of another layout version loses every section, tables and name included; one that cannot be read at all
  // is kept aside instead, since it may well be of this version.
  const bool may_delete = set_aside_unreadable_settings(w);
  const bool had_file = eng::file_exists(settings_path(w));
  if (load_setting(w, "SETTINGS", "version", -1.0) != 1) {
    // On a first start there was no file to lose; otherwise the player's settings and scores go, so it is said.
    if (had_file) w.debug("settings.ini is damaged or of another version; starting from default settings.");
    if (may_delete) eng::file_delete(settings_path(w));
  }
  save_setting(w, "SETTINGS", "version", 1.0);

  // Images drawn at any scale or turn are filtered, not cut into blocks.
  w.gfx().set_smoothing(1);

  g.pallette = load_setting(w, "SETTINGS", "pallette", 0.0);
  if (g.pallette != 0 && g.pallette != 1 && g.pallette != 2) {
    w.debug("Unknown palette " + eng::number_text(g.pallette) + "; using palette 0.");
    g.pallette = 0;
  }
  setup_colours(g, g.pallette);
  activate_pallette(w);

  g.token_spr = load_setting(w, "SETTINGS", "token", double(swf_token));
  // Any other image number would draw the tokens as whatever image has it.
  const double look = g.token_spr;
  if (!(look >= 0 && look < double(kImageCount) && look == std::floor(look)) || !is_token_image(int(look))) {
    w.debug("Unknown token look " + eng::number_text(look) + "; using the default look.");
    g.token_spr = swf_token;
  }
  g.vol_mus = load_setting(w, "SETTINGS", "music", 0.7);
  g.vol_sfx = load_setting(w, "SETTINGS", "sfx", 0.7);
  ps.value_to_reach = load_setting(w, "SETTINGS", "value", 11.0);
  ps.game_mode = load_setting(w, "SETTINGS", "game_mode", 3.0);
  ps.extra_data = 0;

  w.create<gamecounter>(0, 0);
  w.create<vornmess>(0, 0);

  g.music = -1;
  sc.page = 0;
  g.active = 1;
  g.current_menu = kPageMain;
  ss.connected = 0;

  adjust_size(w);
  w.gfx().set_halign(eng::HAlign::Center);
  analytics_init(w);

  init_text_messages(w);
  load_inventory(w);
  init_hiscores(w, 3, 3);
  ads_InitAds(w);

  g.times_loaded = save_setting(w, "STATS", "loads", load_setting(w, "STATS", "loads", 0.0) + 1);
  g.games_played = load_setting(w, "STATS", "games_played", 0.0);
  g.max_level = load_setting(w, "STATS", "max_level", 0.0);

  launch_reminder(w);
  const auto rated = g.inventory.find("rated");
  if ((rated == g.inventory.end() || rated->second == 0) && std::fmod(g.times_loaded, 20) == 0) launch_rate_mess(w);
  // The developer's screenshot key, on every scene from here on.
  w.create<screenshot>(0, 0);

  w.debug("Initializing on-screen keyboard...");
}

}  // namespace tx
