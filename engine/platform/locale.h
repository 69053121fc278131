// The user's language as POSIX programs take it from the environment.
#pragma once
#include <functional>
#include <string>

namespace eng {

// Reads one environment variable; nullptr when unset.
using EnvLookup = std::function<const char*(const char*)>;

// The two-letter language code: LANGUAGE's first entry, else LC_ALL, LC_MESSAGES, LANG, the first one set and
// not empty; "en" when none names a language ("C", "POSIX" or nothing). "pt_BR.UTF-8@euro" gives "pt".
std::string language_from_env(const EnvLookup& env);
// The same, read from this process's environment.
std::string language_from_env();

}  // namespace eng
