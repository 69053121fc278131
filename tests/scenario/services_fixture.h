// Shared set-up of the platform services' scenario tests: options, a kept storage folder, reaching a menu page.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/storage/storage.h"
#include "kit/transitions.h"
#include "base/settings_store.h"
#include "support/game_harness.h"

namespace services_test {

using tx_test::GameHarness;

inline eng::Options on(const char* os, unsigned long long seed = 1, const char* lang = "en") {
  eng::Options o;
  o.os = os;
  o.has_seed = true;
  o.seed = seed;
  o.lang = lang;
  return o;
}

// A storage folder kept across several runtimes and removed at the end.
struct Dir {
  std::string path = tx_test::make_temp_dir("svc");
  ~Dir() { std::filesystem::remove_all(path); }
  void write(const std::string& file, const std::string& text) const {
    ASSERT_TRUE(eng::atomic_write(path + "/" + file, text));
  }
};

inline bool transitions_running(eng::World& w) {
  return w.count<tx::rt_fade_to>() + w.count<class tx::rt_fade_in>() + w.count<class tx::rt_fade_colour>() > 0;
}

inline void settle(GameHarness& h) {
  for (int i = 0; i < 300 && (h.g().active != 1 || transitions_running(h.w())); ++i) h.run(1, true);
}

inline void to_menu(GameHarness& h) {
  h.start();
  ASSERT_TRUE(h.run_until_scene("rm_menu"));
  settle(h);
}

// Builds menu page n in place, as a page change would.
inline void open_page(GameHarness& h, double n) {
  h.g().current_menu = n;
  h.w().restart_scene();
  h.run(2, true);
}

inline double setting(GameHarness& h, const char* section, const char* key) {
  return tx::load_setting(h.w(), section, key, -99.0);
}

}  // namespace services_test
