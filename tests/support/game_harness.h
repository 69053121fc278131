// Test fixture: the real game in the headless runtime, with a fresh storage folder and a fixed seed.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/core/script_player.h"
#include "engine/storage/storage.h"
#include "app/game_state.h"
#include "base/globals.h"
#include "app/setup.h"
#include "puzzle/state.h"

namespace tx_test {

inline std::string make_temp_dir(const std::string& tag) {
  std::string pattern = (std::filesystem::temp_directory_path() / ("tollix-" + tag + "-XXXXXX")).string();
  char* d = ::mkdtemp(pattern.data());
  return d ? std::string(d) : std::string();
}

class GameHarness {
 public:
  // Options are those of the headless driver; storage defaults to a fresh folder.
  explicit GameHarness(eng::Options o = {}, const std::string& storage = "") {
    o.headless = true;
    o.quiet = true;
    if (!o.has_seed) {
      o.has_seed = true;
      o.seed = 1;
    }
    dir = storage.empty() ? make_temp_dir("test") : storage;
    o.storage = dir;
    rt = std::make_unique<eng::Runtime>(o, tx::game_hooks());
  }
  ~GameHarness() {
    rt.reset();
    if (!keep) std::filesystem::remove_all(dir);
  }
  eng::World& w() { return rt->world(); }
  tx::Globals& g() { return tx::G(rt->world()); }
  tx::services::State& services() { return tx::services::state(rt->world()); }
  tx::puzzle::State& puzzle() { return tx::puzzle::state(rt->world()); }
  tx::scores::State& scores() { return tx::scores::state(rt->world()); }
  tx::screens::State& screens() { return tx::screens::state(rt->world()); }
  void start() { rt->start(); }
  // Frames are drawn by default: the cross-fade captures and counts in its draw handler, as on a device.
  void run(int frames, bool draw = true) { rt->run(frames, draw); }
  void tap(double x, double y, bool draw = true) { rt->tap(x, y, draw); }
  void key(eng::Key k, bool draw = true) { rt->key(k, draw); }
  // Runs frames until the scene is the named one (at most `limit` frames); true when reached.
  bool run_until_scene(const std::string& name, int limit = 2000) {
    for (int i = 0; i < limit; ++i) {
      if (rt->world().scene_name() == name) return true;
      rt->frame({}, true);
    }
    return rt->world().scene_name() == name;
  }
  // Replays a script file as the headless driver does, frame after frame until every line has run or a quit
  // line ends it; false when the file cannot run whole.
  bool play_script(const std::string& file, int limit = 100000) {
    std::vector<eng::ScriptLine> lines;
    if (!eng::read_script(file, lines)) return false;
    eng::ScriptPlayer player(*rt, std::move(lines));
    std::vector<eng::InputEvent> input;
    for (int i = 0; i < limit && !player.finished() && !rt->world().ending(); ++i) {
      input.clear();
      player.before_frame(rt->world().frame_number() + 1, input);
      rt->frame(input, true);
      if (!player.after_frame()) break;
    }
    return true;
  }
  std::string settings_text() {
    std::string s;
    eng::read_file(dir + "/settings.ini", s);
    return s;
  }

  std::string dir;
  bool keep = false;
  std::unique_ptr<eng::Runtime> rt;
};

}  // namespace tx_test
