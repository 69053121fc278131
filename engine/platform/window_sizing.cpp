// Window geometry: letterbox, density and the remembered size, as plain arithmetic.
#include "engine/platform/window_sizing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/storage/storage.h"

namespace eng {

// Fits the picture's shape into the window and centres it. A 1000x600 window with a 400x300
// picture compares 300000 with 240000, so the window is the wider one: the box takes the full
// height of 600, a width of 800 and x = 100.
PixelRect letterbox(int win_w, int win_h, int pic_w, int pic_h) {
  if (win_w <= 0 || win_h <= 0 || pic_w <= 0 || pic_h <= 0) return {0, 0, std::max(0, win_w), std::max(0, win_h)};
  PixelRect r;
  // Compared in integers so a window of exactly the picture's shape gets no one-pixel bar.
  if (static_cast<long long>(win_w) * pic_h > static_cast<long long>(win_h) * pic_w) {
    r.h = win_h;
    r.w = int(std::lround(double(win_h) * pic_w / pic_h));
  } else {
    r.w = win_w;
    r.h = int(std::lround(double(win_w) * pic_h / pic_w));
  }
  // Rounding can give 0 for a very thin box: a window 1 high with a 100x300 picture yields a width
  // of 0.33, raised here to 1.
  r.w = std::clamp(r.w, 1, win_w);
  r.h = std::clamp(r.h, 1, win_h);
  // When the bars add up to an odd number, the extra pixel falls on the right or at the bottom.
  r.x = (win_w - r.w) / 2;
  r.y = (win_h - r.h) / 2;
  return r;
}

double picture_scale(const PixelRect& box, int pic_w, int pic_h) {
  if (box.w <= 0 || box.h <= 0 || pic_w <= 0 || pic_h <= 0) return 1;
  // The side letterbox fitted exactly gives the scale (the other was rounded from it).
  const double kx = double(box.w) / pic_w, ky = double(box.h) / pic_h;
  // A 300x200 picture in a box of 100x67 has kx = 1/3, and 200/3 rounds to 67, so the width was
  // the exact side and kx is used; ky would give 0.335.
  const double k = std::lround(pic_h * kx) == box.h ? kx : ky;
  return std::clamp(k, kMinPixelScale, kMaxPixelScale);
}

double density_scale(const char* gdk_scale, float font_dpi, float display_dpi) {
  if (gdk_scale && *gdk_scale) {
    char* end = nullptr;
    const long s = std::strtol(gdk_scale, &end, 10);
    // Only a whole number from 1 to 4 is taken; "2x", "1.5" or "0" falls through to the dpi.
    if (*end == 0 && s >= 1 && s <= 4) return double(s);
  }
  const float dpi = font_dpi > 0 ? font_dpi : display_dpi;
  // Written as a negation so that NaN also gives 1.
  if (!(dpi > 0)) return 1;
  // 96 dpi is scale 1, rounded to quarter steps: 110 dpi is 1.146, times 4 is 4.58, rounded to 5,
  // giving 1.25. 72 dpi is raised to 1.
  return std::clamp(std::round(dpi / 96.0 * 4) / 4, 1.0, 4.0);
}

// The first line that starts with the key decides, even if its value is bad. 0 means no usable
// value, for which density_scale turns to the display's dpi.
float xft_dpi(const char* resources) {
  if (!resources) return 0;
  constexpr std::string_view key = "Xft.dpi:";
  for (std::string_view rest = resources; !rest.empty();) {
    const size_t end = std::min(rest.find('\n'), rest.size());
    std::string_view line = rest.substr(0, end);
    // The last line may lack its newline; end + 1 would then reach past the text, which
    // remove_prefix does not allow.
    rest.remove_prefix(std::min(rest.size(), end + 1));
    if (line.substr(0, key.size()) != key) continue;
    // Copied because strtod needs a terminated string; on the view itself, an empty value would
    // let it skip the newline and read on in the next line.
    const std::string value(line.substr(key.size()));
    char* stop = nullptr;
    const double v = std::strtod(value.c_str(), &stop);
    const bool number = stop != value.c_str();
    while (*stop == ' ' || *stop == '\t') ++stop;
    return number && *stop == 0 && v > 0 && v < 10000 ? float(v) : 0;
  }
  return 0;
}

WindowSize window_for_request(int asked_w, int asked_h, double density, const WindowMemory& last, int disp_w,
                              int disp_h) {
  asked_w = std::max(1, asked_w);
  asked_h = std::max(1, asked_h);
  double w = asked_w * density, h = asked_h * density;
  // All four must be positive: load_window_memory gives 0 for a missing entry, and the zoom below
  // divides by the asked size.
  if (last.asked_w > 0 && last.asked_h > 0 && last.w > 0 && last.h > 0) {
    if (last.asked_w == asked_w && last.asked_h == asked_h) {
      w = last.w;
      h = last.h;
    } else {
      // Another shape (the view turned): the same zoom the player chose.
      const double zoom = std::min(double(last.w) / last.asked_w, double(last.h) / last.asked_h);
      // Last asked 800x600 and kept at 1200x900, the zoom is 1.5, so a request for 600x800 becomes
      // 900x1200.
      w = asked_w * zoom;
      h = asked_h * zoom;
    }
  }
  // Shrinks both sides by one factor to keep the shape: 900x1200 on a 1920x1080 display has k =
  // 0.9 and becomes 810x1080. An unknown display size (0) sets no limit.
  if (disp_w > 0 && disp_h > 0 && (w > disp_w || h > disp_h)) {
    const double k = std::min(disp_w / w, disp_h / h);
    w *= k;
    h *= k;
  }
  return {std::max(1, int(std::lround(w))), std::max(1, int(std::lround(h)))};
}

WindowMemory load_window_memory(const std::string& file) {
  IniFile ini;
  ini.open(file);
  WindowMemory m;
  // Clamped while still a real number, since converting one outside int's range is undefined.
  auto size = [&](const char* key) { return int(std::clamp(ini.read_real("WINDOW", key, 0), 0.0, 32768.0)); };
  m.asked_w = size("asked_width");
  m.asked_h = size("asked_height");
  m.w = size("width");
  m.h = size("height");
  m.fullscreen = ini.read_real("WINDOW", "fullscreen", 0) > 0.5;
  return m;
}

// The section and key names must match those in load_window_memory, where a name it does not find
// reads as 0. The result is that of ini.close().
bool save_window_memory(const std::string& file, const WindowMemory& m) {
  IniFile ini;
  ini.open(file);
  ini.write_real("WINDOW", "asked_width", m.asked_w);
  ini.write_real("WINDOW", "asked_height", m.asked_h);
  ini.write_real("WINDOW", "width", m.w);
  ini.write_real("WINDOW", "height", m.h);
  ini.write_real("WINDOW", "fullscreen", m.fullscreen ? 1 : 0);
  return ini.close();
}

}  // namespace eng
