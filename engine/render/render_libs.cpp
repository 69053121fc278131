// SDL2_image and SDL2_ttf looked up at run time.
#include "engine/render/render_libs.h"

#include <mutex>
#include <thread>

namespace eng {

const ImageLib* image_lib() { return open_lib_table<ImageLib>("libSDL2_image-2.0.so.0"); }

const FontLib* font_lib() { return open_lib_table<FontLib>("libSDL2_ttf-2.0.so.0"); }

void open_render_libs_early() {
  static std::once_flag started;
  // Detached: it only opens libraries, and whoever needs one first simply waits for it.
  std::call_once(started, [] { std::thread([] { image_lib(), font_lib(); }).detach(); });
}

}  // namespace eng
