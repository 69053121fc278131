// The picture of a lost game, saved for the end-of-game page's share button.
#pragma once

namespace eng {
class World;
}

namespace tx {

// Saves the screen as last drawn to "screenshot.png" in the storage area; false when it could not be written.
bool get_screenshot(eng::World& w);

}  // namespace tx
