// The X resource database of a window's display: the desktop's own settings, such as its font scale.
#pragma once
#include <SDL.h>

namespace eng {

// Xft.dpi of the display the window is on; 0 when it has none or the window is not on X11.
float window_xft_dpi(SDL_Window* window);

}  // namespace eng
