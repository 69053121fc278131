// The message catalogue: texts by index from the device language's file.
#pragma once
#include <string>
#include <vector>

namespace eng {
class World;
class IniFile;
}

namespace tx {

void init_text_messages(eng::World& w);
// Reads keys "0", "1", ... of section "messages" until the first missing one (or a text "Z").
std::vector<std::string> read_catalogue(const eng::IniFile& ini);
// The file for a two-letter language code.
const char* catalogue_file(const std::string& lang);
// Message n, or "" when the catalogue does not hold it.
const std::string& msg(eng::World& w, int n);

}  // namespace tx
