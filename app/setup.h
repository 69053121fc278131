// Plugs the game into the engine's shell: scenes, assets, globals and their dump.
#pragma once
#include "engine/core/app.h"

namespace tx {

eng::GameHooks game_hooks();

// The game's name, version and its own options for the command line.
eng::ProgramInfo program_info(const std::string& version);

}  // namespace tx
