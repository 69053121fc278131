// SDL2_image and SDL2_ttf linked into the browser's program: a page cannot open libraries at run time.
#include "engine/render/render_libs.h"

namespace eng {

const ImageLib* image_lib() {
  static const ImageLib lib = ENG_LIB_LINKED(ImageLib, ENG_IMAGE_FUNCTIONS);
  return &lib;
}

const FontLib* font_lib() {
  static const FontLib lib = ENG_LIB_LINKED(FontLib, ENG_FONT_FUNCTIONS);
  return &lib;
}

void open_render_libs_early() {}  // nothing to open

}  // namespace eng
