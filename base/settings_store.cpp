// Settings and inventory store: every settings call opens the file, reads or writes one value and commits.
#include "base/settings_store.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "engine/storage/storage.h"
#include "engine/core/world.h"
#include "base/globals.h"

namespace tx {

// Keeps single settings in an ini file and a map of numbers in a JSON file. Settings are not
// cached here: each load or save goes to the file, and a load may also write, since a missing key
// is stored with its default. The inventory lives in the globals instead and is written out whole.
// set_aside_unreadable_settings belongs before the first settings call, so that an unreadable file
// is moved away before anything tries to use it.
std::string settings_path(eng::World& w) { return w.storage_path("settings.ini"); }

bool set_aside_unreadable_settings(eng::World& w) {
  const std::string path = settings_path(w);
  struct stat st;
  // A folder in its place is left alone (nothing can be written there anyway); the store reads defaults.
  if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return true;
  eng::IniFile ini;
  if (ini.open(path, &w.log())) return true;
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  std::string aside = path + ".unreadable-" + stamp;
  // lstat looks at a link itself, so even a dangling link counts as a taken name. A second file
  // within the same second gets the suffix -2, a third -3.
  for (int n = 2; ::lstat(aside.c_str(), &st) == 0; ++n) aside = path + ".unreadable-" + stamp + "-" + std::to_string(n);
  if (!eng::file_rename(path, aside)) {
    w.debug("settings.ini cannot be read nor moved aside (" + std::string(std::strerror(errno)) +
            "); leaving it as it is.");
    return false;
  }
  w.debug("settings.ini cannot be read; kept it as " + aside.substr(aside.rfind('/') + 1) +
          " and starting from default settings.");
  return true;
}

double load_setting(eng::World& w, const std::string& section, const std::string& key, double def) {
  eng::IniFile ini;
  ini.open(settings_path(w), &w.log());
  double v = ini.read_real(section, key, -99);
  if (v == -99) {  // absent, or the absence marker itself
    v = def;
    // Storing the default fixes it for later calls: once 0.7 is written, a call with default 0.5
    // still returns 0.7.
    ini.write_real(section, key, def);
  }
  ini.close();
  return v;
}

std::string load_setting(eng::World& w, const std::string& section, const std::string& key, const std::string& def) {
  eng::IniFile ini;
  ini.open(settings_path(w), &w.log());
  std::string v = ini.read_string(section, key, "INV");
  // INV marks absence, so a text saved as INV is replaced by the default on its next load.
  if (v == "INV") {
    v = def;
    ini.write_string(section, key, def);
  }
  ini.close();
  return v;
}

double save_setting(eng::World& w, const std::string& section, const std::string& key, double value) {
  eng::IniFile ini;
  ini.open(settings_path(w), &w.log());
  ini.write_real(section, key, value);
  ini.close();
  return value;
}

std::string save_setting(eng::World& w, const std::string& section, const std::string& key, const std::string& value) {
  eng::IniFile ini;
  ini.open(settings_path(w), &w.log());
  ini.write_string(section, key, value);
  ini.close();
  return value;
}

void load_inventory(eng::World& w) {
  const std::string path = w.storage_path("inventory.json");
  if (eng::file_exists(path)) {
    w.debug("Inventory found. Loading it!");
    eng::NumberMap m;
    if (!eng::map_load(path, m)) {
      w.debug("Inventory could not be read; starting a fresh one.");
      new_inventory(w, 1);
      return;
    }
    G(w).inventory = std::move(m);
    auto it = G(w).inventory.find("version");
    // Only version 1 is accepted. With the key absent or another number, the whole loaded map is
    // dropped, and no entry is carried over.
    if (it == G(w).inventory.end() || it->second != 1) new_inventory(w, 1);
    return;
  }
  new_inventory(w, 1);
}

// Replaces the map in memory and saves it at once, so earlier entries are not kept.
void new_inventory(eng::World& w, double version) {
  w.debug("Creating new inventory (v" + eng::number_text(version) + ")");
  eng::NumberMap m;
  m["rated"] = 0;
  m["version"] = version;
  G(w).inventory = std::move(m);
  eng::map_save(w.storage_path("inventory.json"), G(w).inventory, &w.log());
}

bool save_inventory(eng::World& w) {
  bool ok = eng::map_save(w.storage_path("inventory.json"), G(w).inventory, &w.log());
  w.debug(std::string("Inventory saving result: ") + (ok ? "1" : "0"));
  return ok;
}

// Changes memory only, so several keys can be set before one save_inventory writes them together.
void inventory_set(eng::World& w, const std::string& key, double value) { G(w).inventory[key] = value; }

}  // namespace tx
