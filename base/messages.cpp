// Message catalogue: loaded once at start-up, read everywhere, never written afterwards.
#include "base/messages.h"

#include "engine/platform/device.h"
#include "engine/storage/storage.h"
#include "engine/core/world.h"
#include "base/assets.h"
#include "base/globals.h"

namespace tx {

// Picks one text file by the device's language, with English for any other code, and reads it into
// a list in the globals. A text's position in that list is its message number. init_text_messages
// has to run before msg can return anything but the empty string.
const char* catalogue_file(const std::string& lang) {
  if (lang == "es") return "spanish.ini";
  if (lang == "fr") return "french.ini";
  return "english.ini";
}

std::vector<std::string> read_catalogue(const eng::IniFile& ini) {
  std::vector<std::string> out;
  for (;;) {
    // The next key is the list's own size, so numbering must have no gaps: with keys 0, 1 and 3
    // reading stops at 2.
    std::string t = ini.read_string("messages", std::to_string(out.size()), "Z");
    if (t == "Z" || out.size() >= 10000) break;
    out.push_back(std::move(t));
  }
  return out;
}

void init_text_messages(eng::World& w) {
  w.debug("Initializing text messages...");
  const std::string path = asset_dir() + "/" + catalogue_file(w.device().language);
  if (!eng::file_exists(path)) w.debug("Message file not found: " + path);
  eng::IniFile ini;
  ini.open(path, &w.log());
  G(w).mess = read_catalogue(ini);
  ini.close();
  w.debug(std::to_string(G(w).mess.size()) + " messages loaded.");
}

const std::string& msg(eng::World& w, int n) {
  // Static because the caller gets a reference, which has to outlive this call.
  static const std::string empty;
  const auto& m = G(w).mess;
  return n >= 0 && size_t(n) < m.size() ? m[size_t(n)] : empty;
}

}  // namespace tx
