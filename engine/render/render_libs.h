// SDL2_image and SDL2_ttf, opened on a thread of their own once the first frame is shown (see shared_lib.h).
#pragma once
#include <SDL_image.h>
#include <SDL_ttf.h>

namespace eng {

struct ImageLib {
  decltype(&::IMG_Load) Load = nullptr;
  decltype(&::IMG_isSVG) isSVG = nullptr;
  decltype(&::IMG_LoadSizedSVG_RW) LoadSizedSVG_RW = nullptr;
  decltype(&::IMG_SavePNG_RW) SavePNG_RW = nullptr;
};

struct FontLib {
  decltype(&::TTF_Init) Init = nullptr;
  decltype(&::TTF_Quit) Quit = nullptr;
  decltype(&::TTF_OpenFont) OpenFont = nullptr;
  decltype(&::TTF_CloseFont) CloseFont = nullptr;
  decltype(&::TTF_FontHeight) FontHeight = nullptr;
  decltype(&::TTF_FontLineSkip) FontLineSkip = nullptr;
  decltype(&::TTF_SizeUTF8) SizeUTF8 = nullptr;
  decltype(&::TTF_RenderUTF8_Blended) RenderUTF8_Blended = nullptr;
};

// Starts opening both (once per run); the first image or text drawn waits for them, or opens them itself before
// this. Not sooner than the window: every library opened meanwhile holds the loader lock that SDL's video set-up
// and any new thread wait for.
void open_render_libs_early();
// The libraries' functions, or nullptr when one cannot be opened. Safe from any thread.
const ImageLib* image_lib();
const FontLib* font_lib();

}  // namespace eng
