// Kept apart from the renderer: Xlib's headers, which SDL's window-manager header brings in, define names such as
// None and KeyPress as macros.
#include "engine/platform/x_resources.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include "engine/platform/window_sizing.h"

namespace eng {

float window_xft_dpi(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
  // Asked of the library SDL opened for the display, on the connection it holds: nothing new is loaded or opened.
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!x11) return 0;
  using ResourceString = char* (*)(Display*);
  auto get = reinterpret_cast<ResourceString>(dlsym(x11, "XResourceManagerString"));
  const float dpi = get ? xft_dpi(get(info.info.x11.display)) : 0;
  dlclose(x11);
  return dpi;
#else
  return 0;
#endif
}

}  // namespace eng
