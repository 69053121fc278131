// The user's language from LANGUAGE, LC_ALL, LC_MESSAGES and LANG, in that order.
#include "engine/platform/locale.h"

#include <cctype>
#include <cstdlib>

namespace eng {

namespace {

// "fr_CA.UTF-8@euro" -> "fr"; "" for values that name no language.
std::string language_part(std::string s) {
  const size_t end = s.find_first_of("_.@");
  if (end != std::string::npos) s.resize(end);
  if (s.empty() || s == "C" || s == "POSIX") return {};
  for (char& c : s) {
    if (!std::isalpha(static_cast<unsigned char>(c))) return {};
    c = char(std::tolower(static_cast<unsigned char>(c)));
  }
  return s;
}

}  // namespace

std::string language_from_env(const EnvLookup& env) {
  if (const char* list = env("LANGUAGE"); list && *list) {
    std::string all = list;
    std::string first = all.substr(0, all.find(':'));
    if (std::string l = language_part(first); !l.empty()) return l;
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = env(name);
    if (!v || !*v) continue;
    // The first one set decides, as for setlocale: LC_ALL=C means untranslated even with LANG=fr_FR.
    std::string l = language_part(v);
    return l.empty() ? "en" : l;
  }
  return "en";
}

std::string language_from_env() {
  return language_from_env([](const char* name) { return static_cast<const char*>(std::getenv(name)); });
}

}  // namespace eng
