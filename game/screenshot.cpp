// Screenshot of a lost game: the display's size on phones, the window's elsewhere, within the view picture.
#include "game/screenshot.h"

#include <algorithm>

#include "engine/device.h"
#include "engine/gfx.h"
#include "engine/world.h"
#include "base/display.h"

namespace tx {

bool get_screenshot(eng::World& w) {
  eng::Gfx& gr = w.gfx();
  int width = gr.window_width(), height = gr.window_height();
  if (mobile_device(w)) {
    width = w.device().display_w;
    height = w.device().display_h;
  }
  // The picture is view-sized; a larger rectangle would read outside it.
  width = std::min(width, gr.view_width());
  height = std::min(height, gr.view_height());
  if (gr.save_screen(w.storage_path("screenshot.png"), 0, 0, width, height)) return true;
  w.debug("Could not save the screenshot.");
  return false;
}

}  // namespace tx
