// Scenes in scene order and what each holds at its start; the globals live here for the whole run.
#include "startup/setup.h"

#include <memory>

#include "engine/world.h"
#include "startup/assets.h"
#include "startup/globals.h"
#include "startup/init.h"

namespace tx {

namespace {

void build_scenes(eng::World& w) {
  w.add_scene({"rm_init", 640, 960, eng::rgb(0x000000), true, [](eng::World& wd) { wd.create<init>(0, 0); }});
  w.add_scene({"rm_splash", 640, 960, eng::rgb(0xFFFFFF), true, [](eng::World&) {}});
  w.add_scene({"rm_menu", 640, 960, eng::rgb(0x222328), true, [](eng::World&) {}});
  w.add_scene({"rm_menu2", 640, 960, eng::rgb(0x222328), true, [](eng::World&) {}});
  w.add_scene({"rm_playground", 640, 960, eng::rgb(0x222328), true, [](eng::World&) {}});
}

}  // namespace

eng::GameHooks game_hooks() {
  auto globals = std::make_shared<Globals>();
  eng::GameHooks h;
  h.setup = [globals](eng::World& w, const eng::Options&) {
    w.user = globals.get();
    register_assets(w);
    build_scenes(w);
  };
  h.globals = [](eng::World& w) { return dump_globals(G(w)); };
  h.restart = [globals](eng::World&) { *globals = Globals{}; };
  return h;
}

}  // namespace tx
