// Scenes in scene order and what each holds at its start; the globals live here for the whole run.
#include "app/setup.h"

#include <memory>

#include "engine/core/world.h"
#include "puzzle/game_controller.h"
#include "base/assets.h"
#include "puzzle/game_record.h"
#include "base/globals.h"
#include "base/service_options.h"
#include "scores/daily.h"
#include "app/game_state.h"
#include "scores/replay_watch.h"
#include "app/init.h"
#include "screens/menu.h"
#include "screens/menu_play.h"
#include "services/state.h"
#include "puzzle/state.h"

namespace tx {

namespace {

// The order counts: init's alarm goes to the scene after its own, so the splash must follow
// rm_init. The sizes are starting values that apply_view replaces with the fitted view's.
void build_scenes(eng::World& w) {
  w.add_scene({"rm_init", 640, 960, eng::rgb(0x000000), true, [](eng::World& wd) { wd.create<init>(0, 0); }});
  w.add_scene({"rm_splash", 640, 960, eng::rgb(0xFFFFFF), true, [](eng::World& wd) {
                 wd.create<splash>(wd.view.x + wd.view.w / 2, wd.view.y + wd.view.h / 2);
               }});
  // The menu host survives page changes; a menu scene makes one only when none came along.
  auto menu_host = [](eng::World& wd) {
    if (!wd.first<menu>()) wd.create<menu>(0, 0);
  };
  w.add_scene({"rm_menu", 640, 960, eng::rgb(0x222328), true, menu_host});
  w.add_scene({"rm_menu2", 640, 960, eng::rgb(0x222328), true, menu_host});
  w.add_scene({"rm_playground", 640, 960, eng::rgb(0x222328), true, [](eng::World& wd) {
                 // A controller that is already there when the scene starts is kept, so there are
                 // never two from here.
                 if (!wd.first<game>()) wd.create<game>(0, 0);
               }});
}

}  // namespace

eng::ProgramInfo program_info(const std::string& version) {
  eng::ProgramInfo info{"tollix", version, "Tollix, a number puzzle", {}};
  info.extra_options = {{kLeaderboardUrlOption, "URL", "Base address of the leaderboard service"},
                        {kMakerUrlOption, "URL", "Base address of the maker's message service, ending in /"},
                        {kClockFileOption, "FILE", "Read the date (Unix seconds) from FILE instead of the clock, for tests"},
                        {kReplayOption, "ID", "Play back the stored result ID's recorded game from the leaderboard service"},
                        {kReplayNameOption, "NAME", "The name the replayed result is shown under"}};
  return info;
}

eng::GameHooks game_hooks() {
  // Held by both the setup and restart hooks, so it lives as long as either does. Each call makes
  // its own state, which keeps several runtimes in one process, such as replay players, apart.
  auto state = std::make_shared<GameState>();
  eng::GameHooks h;
  h.identity.title = "Tollix";
  h.identity.folder = "tollix";
  h.identity.picture_prefix = "tollix-score";
  h.identity.user_agent = "tollix";
  h.identity.env_prefix = "TOLLIX";
  h.setup = [state](eng::World& w, const eng::Options&) {
    // The state goes in first, since code reaches the globals and each layer's part through the
    // world.
    put_game_state(w, *state);
    register_assets(w);
    build_scenes(w);
    w.input_tap = watch_or_record;
  };
  h.globals = dump_game_state;
  // Overwritten in place with default values, never replaced by a new object: the world holds the
  // addresses of its parts.
  h.restart = [state](eng::World&) { *state = GameState{}; };
  return h;
}

}  // namespace tx
