// Where things live on a Linux desktop: the program's own folder and the user's XDG folders.
#pragma once
#include <string>

#include "engine/platform/locale.h"

namespace eng {

// The folder holding the running executable ("" when the system does not say).
std::string executable_dir();

// A folder of the user's XDG user-dirs settings, e.g. "PICTURES": the environment variable XDG_<NAME>_DIR,
// else its line in $XDG_CONFIG_HOME/user-dirs.dirs (~/.config when unset), with $HOME expanded;
// "" when neither names one.
std::string xdg_user_dir(const std::string& name, const EnvLookup& env);
std::string xdg_user_dir(const std::string& name);

}  // namespace eng
