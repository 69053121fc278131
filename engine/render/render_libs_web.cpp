// SDL2_image and SDL2_ttf linked into the browser's program: a page cannot open libraries at run time.
#include "engine/render/render_libs.h"

namespace eng {

const ImageLib* image_lib() {
  static const ImageLib lib{::IMG_Load, ::IMG_isSVG, ::IMG_LoadSizedSVG_RW, ::IMG_SavePNG_RW};
  return &lib;
}

const FontLib* font_lib() {
  static const FontLib lib{::TTF_Init,       ::TTF_Quit,         ::TTF_OpenFont, ::TTF_CloseFont,
                           ::TTF_FontHeight, ::TTF_FontLineSkip, ::TTF_SizeUTF8, ::TTF_RenderUTF8_Blended};
  return &lib;
}

void open_render_libs_early() {}  // nothing to open

}  // namespace eng
