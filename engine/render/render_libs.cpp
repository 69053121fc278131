// SDL2_image and SDL2_ttf looked up at run time.
#include "engine/render/render_libs.h"

#include <mutex>
#include <thread>

#include "engine/core/shared_lib.h"

namespace eng {

const ImageLib* image_lib() {
  static const ImageLib* const lib = []() -> const ImageLib* {
    static const SharedLib so("libSDL2_image-2.0.so.0");
    static ImageLib m;
    const bool ok = so.get(m.Load, "IMG_Load") && so.get(m.isSVG, "IMG_isSVG") &&
                    so.get(m.LoadSizedSVG_RW, "IMG_LoadSizedSVG_RW") && so.get(m.SavePNG_RW, "IMG_SavePNG_RW");
    return ok ? &m : nullptr;
  }();
  return lib;
}

const FontLib* font_lib() {
  static const FontLib* const lib = []() -> const FontLib* {
    static const SharedLib so("libSDL2_ttf-2.0.so.0");
    static FontLib m;
    const bool ok = so.get(m.Init, "TTF_Init") && so.get(m.Quit, "TTF_Quit") && so.get(m.OpenFont, "TTF_OpenFont") &&
                    so.get(m.CloseFont, "TTF_CloseFont") && so.get(m.FontHeight, "TTF_FontHeight") &&
                    so.get(m.FontLineSkip, "TTF_FontLineSkip") && so.get(m.SizeUTF8, "TTF_SizeUTF8") &&
                    so.get(m.RenderUTF8_Blended, "TTF_RenderUTF8_Blended");
    return ok ? &m : nullptr;
  }();
  return lib;
}

void open_render_libs_early() {
  static std::once_flag started;
  // Detached: it only opens libraries, and whoever needs one first simply waits for it.
  std::call_once(started, [] { std::thread([] { image_lib(), font_lib(); }).detach(); });
}

}  // namespace eng
