// Screenshot of a lost game: the whole view picture at the display's size on phones, the window's elsewhere.
#include "puzzle/screenshot.h"

#include "engine/platform/device.h"
#include "engine/render/gfx.h"
#include "engine/core/app.h"
#include "engine/core/world.h"
#include "base/display.h"

namespace tx {

bool get_screenshot(eng::World& w) {
  // A replayed game is seen by nobody; its picture's PNG would cost more than playing the game again.
  if (w.options && w.options->guest) return false;
  eng::Gfx& gr = w.gfx();
  int width = gr.window_width(), height = gr.window_height();
  if (mobile_device(w)) {
    width = w.device().display_w;
    height = w.device().display_h;
  }
  // The view picture is seldom the window's size: scaled, not cut, so the whole field shows.
  if (gr.save_screen_scaled(w.storage_path("screenshot.png"), width, height)) return true;
  w.debug("Could not save the screenshot.");
  return false;
}

}  // namespace tx
