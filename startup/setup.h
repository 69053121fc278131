// Plugs the game into the engine's shell: scenes, assets, globals and their dump.
#pragma once
#include "engine/app.h"

namespace tx {

eng::GameHooks game_hooks();

}  // namespace tx
