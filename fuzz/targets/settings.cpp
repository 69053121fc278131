// Fuzz target: "settings.ini" as the INI service reads it, and its round trip through writing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/storage/storage.h"

// Parses arbitrary text, then overwrites a name and a number with pieces of it, so the serialiser
// also has to carry raw input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  eng::IniFile ini;
  ini.parse(text);
  (void)ini.read_real("SETTINGS", "version", -1);
  (void)ini.read_string("SETTINGS", "player_name", "INV");
  (void)ini.read_string("HISCORES", "local_data_0", "");
  ini.write_string("SETTINGS", "player_name", text.substr(0, 64));
  ini.write_real("STATS", "loads", eng::parse_number(text.substr(0, 32)));
  eng::IniFile back;
  back.parse(ini.serialise());
  // Compared with what ini itself reads, not with the raw text, so only a change between writing
  // and parsing traps.
  if (back.read_string("SETTINGS", "player_name", "INV") != ini.read_string("SETTINGS", "player_name", "INV"))
    __builtin_trap();
  return 0;
}
