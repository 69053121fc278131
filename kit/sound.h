// Sound operations: the player's two switches and at most one music track.
#pragma once

namespace eng {
class World;
}

namespace tx {

int play_sfx(eng::World& w, int sound);
int play_sfx_nr(eng::World& w, int sound);
int play_mus(eng::World& w, int music);
// Stops every instance of an asset, or (is_handle) the one playing instance with that handle.
void stop_sound(eng::World& w, int asset_or_handle, bool is_handle = false);

}  // namespace tx
