// SDL2_image and SDL2_ttf, opened on a thread of their own once the first frame is shown (see shared_lib.h).
#pragma once
#include <SDL_image.h>
#include <SDL_ttf.h>

#include "engine/core/lib_table.h"

#define ENG_IMAGE_FUNCTIONS(F) F(IMG_, Load) F(IMG_, isSVG) F(IMG_, LoadSizedSVG_RW) F(IMG_, SavePNG_RW)
#define ENG_FONT_FUNCTIONS(F)                                                                                \
  F(TTF_, Init) F(TTF_, Quit) F(TTF_, OpenFont) F(TTF_, CloseFont) F(TTF_, FontHeight) F(TTF_, FontLineSkip) \
  F(TTF_, SizeUTF8) F(TTF_, RenderUTF8_Blended)

namespace eng {

ENG_LIB_TABLE(ImageLib, ENG_IMAGE_FUNCTIONS);
ENG_LIB_TABLE(FontLib, ENG_FONT_FUNCTIONS);

// Starts opening both (once per run); the first image or text drawn waits for them, or opens them itself before
// this. Not sooner than the window: every library opened meanwhile holds the loader lock that SDL's video set-up
// and any new thread wait for.
void open_render_libs_early();
// The libraries' functions, or nullptr when one cannot be opened. Safe from any thread.
const ImageLib* image_lib();
const FontLib* font_lib();

}  // namespace eng
