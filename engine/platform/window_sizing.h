// How big the window is and where the picture lies in it: display density, the size kept between runs, and the
// letterbox that keeps the view's shape.
#pragma once
#include <string>

namespace eng {

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const PixelRect&) const = default;
};

// The largest rectangle of the picture's shape centred in the window; bars of background fill the rest.
PixelRect letterbox(int win_w, int win_h, int pic_w, int pic_h);

// Device pixels per view pixel of a picture letterboxed into box: the picture drawn at that scale (its size
// rounded) fills the box exactly.
constexpr double kMinPixelScale = 0.25, kMaxPixelScale = 8;
double picture_scale(const PixelRect& box, int pic_w, int pic_h);

// Device pixels per layout pixel: GDK_SCALE when it is a whole number from 1 to 4 (the player's own word), else the
// desktop's font scale (Xft.dpi, 0: none), else the display's dots per inch (from the monitor's reported size,
// the least reliable), each against the 96 of an ordinary screen in steps of a quarter; never below 1 (nor above 4).
double density_scale(const char* gdk_scale, float font_dpi, float display_dpi);

// The Xft.dpi entry of an X resource database's text (lines "name:\tvalue"); 0 when there is none or it is no
// positive number.
float xft_dpi(const char* resources);

// What the window was when the program last ended: the size the game asked for, the size the player gave it.
struct WindowMemory {
  int asked_w = 0, asked_h = 0;
  int w = 0, h = 0;
  bool fullscreen = false;
};

// Kept in an INI file of the storage area; a missing or damaged file is an empty memory.
WindowMemory load_window_memory(const std::string& file);
bool save_window_memory(const std::string& file, const WindowMemory& m);

struct WindowSize {
  int w = 0, h = 0;
};

// The window for the game's request of asked_w x asked_h layout pixels: the size the player chose last time for
// the same request, or for another one the same zoom, else the request at the display's density; never larger
// than the display, keeping the shape.
WindowSize window_for_request(int asked_w, int asked_h, double density, const WindowMemory& last, int disp_w,
                              int disp_h);

}  // namespace eng
