// Test fixture part: the engine's headless runtime with the game's assets and fresh globals but none of its scenes.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/runtime.h"
#include "base/assets.h"
#include "app/game_state.h"
#include "base/globals.h"
#include "tests/support/game_harness.h"

namespace tx_test {

// Kits tried on their own (widgets, transitions) need the game's images and fonts but not its pages; the test adds
// the scenes it wants (under the game's scene names) and anything else the world needs at set-up.
class BareWorld {
 public:
  using Setup = std::function<void(eng::World& w, const std::string& dir)>;
  BareWorld(const std::string& tag, Setup add) : dir(make_temp_dir(tag)) {
    eng::Options o;
    o.headless = true;
    o.quiet = true;
    o.has_seed = true;
    o.seed = 1;
    o.storage = dir;
    eng::GameHooks h;
    h.setup = [this, add = std::move(add)](eng::World& w, const eng::Options&) {
      tx::put_game_state(w, state);
      tx::register_assets(w);
      add(w, dir);
    };
    h.globals = tx::dump_game_state;
    rt = std::make_unique<eng::Runtime>(o, h);
  }
  ~BareWorld() {
    rt.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  BareWorld(const BareWorld&) = delete;
  BareWorld& operator=(const BareWorld&) = delete;

  tx::GameState state;
  std::string dir;
  std::unique_ptr<eng::Runtime> rt;
};

}  // namespace tx_test
