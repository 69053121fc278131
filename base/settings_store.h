// The settings store ("settings.ini", one value per call) and the inventory ("inventory.json").
#pragma once
#include <string>

namespace eng {
class World;
}

namespace tx {

double load_setting(eng::World& w, const std::string& section, const std::string& key, double def);
std::string load_setting(eng::World& w, const std::string& section, const std::string& key, const std::string& def);
inline std::string load_setting(eng::World& w, const std::string& section, const std::string& key, const char* def) {
  return load_setting(w, section, key, std::string(def));
}
double save_setting(eng::World& w, const std::string& section, const std::string& key, double value);
std::string save_setting(eng::World& w, const std::string& section, const std::string& key, const std::string& value);
inline std::string save_setting(eng::World& w, const std::string& section, const std::string& key, const char* value) {
  return save_setting(w, section, key, std::string(value));
}

void load_inventory(eng::World& w);
void new_inventory(eng::World& w, double version);
bool save_inventory(eng::World& w);
void inventory_set(eng::World& w, const std::string& key, double value);

// The settings file's full path.
std::string settings_path(eng::World& w);

// When "settings.ini" is there but cannot be read (no permission, too large, not a file) it would read as version -1
// and be deleted with the player's name, tables and unsent results: this moves it aside as
// "settings.ini.unreadable-YYYYMMDD-HHMMSS" (UTC) with a debug line, so start-up goes on as on a first start. False
// when such a file could not be moved; it must then not be deleted either.
bool set_aside_unreadable_settings(eng::World& w);

}  // namespace tx
