// The soak's invariants, checked after every frame.
#include "tests/soak/invariants.h"

#include <sys/stat.h>

#include <array>
#include <cmath>

#include "engine/storage/storage.h"
#include "puzzle/board.h"
#include "puzzle/game_controller.h"
#include "puzzle/token.h"
#include "base/globals.h"
#include "puzzle/state.h"

namespace tx_soak {

// Resetting both records puts mtime_ns back to -1, so changed() reports each file as changed at
// the next check even if it is identical on disk. Verdicts from the previous runtime go with them.
void Invariants::new_run() {
  settings_ = Seen{};
  inventory_ = Seen{};
}

// Returns the first rule found broken; the stores are not looked at in a frame whose game state
// already failed.
std::string Invariants::check(eng::Runtime& rt) {
  eng::World& w = rt.world();
  std::string broke = check_game(w);
  if (!broke.empty()) return broke;
  // The runtime's start() ran start-up before the first frame, so from here on the stores must be sound.
  return check_stores(w);
}

std::string Invariants::check_game(eng::World& w) {
  const tx::puzzle::State& ps = tx::puzzle::state(w);
  // The HUD shows max(lives, 0), so what it shows can only go wrong through lives below -1 (a second loss
  // counted after the game was over) or a fraction.
  if (ps.lives < -1 || ps.lives != std::floor(ps.lives))
    return "lives " + eng::number_text(ps.lives) + " would be shown wrong";
  const tx::game* c = tx::find_game(w);
  // Without a game object there is no sum to compare, so the checks end here, after the one on
  // lives.
  if (!c) return {};
  double sum = 0;
  // Counts tokens by place number, which is used directly as the index.
  std::array<int, tx::kPlaceCount> on_place{};
  std::string bad_place;
  w.each<tx::token>([&](tx::token* t) {
    if (t->selected == 1) sum += t->my_value;
    const double p = t->my_number;
    // Tested before the cast to an index below. A NaN place is caught too, by the last comparison.
    if (p < 1 || p > tx::kPlaceIncoming || p != std::floor(p)) {
      bad_place = "a token on place " + eng::number_text(p);
      // Leaves the lambda only; the walk over the tokens goes on, and a later bad token replaces
      // the message.
      return;
    }
    // Tokens on kPlaceIncoming are not counted, so several may share it.
    if (p != tx::kPlaceIncoming && ++on_place[size_t(p)] > 1) bad_place = "two tokens on place " + eng::number_text(p);
  });
  if (!bad_place.empty()) return bad_place;
  // The tolerance absorbs rounding, as values added in another order can differ in the last
  // digits.
  if (std::fabs(sum - c->addition) > 1e-9)
    return "addition " + eng::number_text(c->addition) + " but the selected tokens add up to " + eng::number_text(sum);
  return {};
}

bool Invariants::changed(const std::string& path, Seen& s) {
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  Seen now;
  now.exists = exists;
  if (exists) {
    now.ino = st.st_ino;
    now.size = static_cast<unsigned long long>(st.st_size);
    now.mtime_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  }
  // An mtime_ns of -1 means nothing was recorded yet. A missing file keeps that value, so it is
  // tried again at each check until it appears.
  if (s.mtime_ns != -1 && now.exists == s.exists && now.ino == s.ino && now.size == s.size &&
      now.mtime_ns == s.mtime_ns)
    return false;
  // Carried over because the assignment below replaces the whole record; the caller then sets a
  // new verdict.
  now.verdict = s.verdict;
  s = now;
  return true;
}

std::string Invariants::check_stores(eng::World& w) {
  const std::string settings = w.storage_path("settings.ini");
  if (changed(settings, settings_)) {
    std::string text;
    if (!eng::read_file(settings, text)) {
      settings_.verdict = "settings.ini is missing or cannot be read";
    } else {
      eng::IniFile ini;
      ini.parse(text);
      // A missing version reads as -1 and so fails the test for 1.
      const double version = ini.read_real("SETTINGS", "version", -1);
      settings_.verdict = version == 1 ? "" : "settings.ini reads version " + eng::number_text(version);
    }
  }
  // The stored verdict is returned even when the file was not parsed again, so a broken file stays
  // reported until it changes.
  if (!settings_.verdict.empty()) return settings_.verdict;
  const std::string inventory = w.storage_path("inventory.json");
  if (changed(inventory, inventory_)) {
    eng::NumberMap m;
    // The loaded map is dropped; what counts is whether loading succeeds.
    inventory_.verdict = eng::map_load(inventory, m) ? "" : "inventory.json is missing or does not read back";
  }
  return inventory_.verdict;
}

}  // namespace tx_soak
