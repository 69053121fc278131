// The software renderer's picture shown in the window: only its damaged parts copied into the window's surface.
#include <algorithm>
#include <cmath>

#include "engine/render/raster.h"
#include "engine/render/software/software_renderer.h"

namespace eng {

void SoftwareRenderer::present() {
  SDL_Surface* win = p_.window ? SDL_GetWindowSurface(p_.window) : nullptr;
  if (!win || !screen_) return;
  const SDL_Rect whole{0, 0, screen_->w, screen_->h};
  const PixelRect box = letterbox(win->w, win->h, screen_->w, screen_->h);
  const bool bars = box.w != win->w || box.h != win->h;
  // A new window surface, or a window the desktop drew over, holds none of the picture.
  bool fresh = p_.resets.expose.exchange(false) || win != shown_surface_ || box != boxed_rect_;
  if (bars && !(frame_bg_ == shown_bars_)) fresh = true;
  if (fresh) damage_.assign(1, whole);
  if (win != shown_surface_ || box != boxed_rect_) {
    if (boxed_) SDL_FreeSurface(boxed_);
    boxed_ = nullptr;
    if (bars) {
      // The letterboxed part of the window as a surface of its own, so the copy below needs no offsets.
      auto* first = static_cast<uint8_t*>(win->pixels) + box.y * win->pitch + box.x * win->format->BytesPerPixel;
      boxed_ = SDL_CreateRGBSurfaceWithFormatFrom(first, box.w, box.h, win->format->BitsPerPixel, win->pitch,
                                                 win->format->format);
    }
    boxed_rect_ = box;
  }
  shown_surface_ = win;
  if (damage_.empty()) return;
  if (fresh && bars) {
    const Uint32 c = SDL_MapRGB(win->format, frame_bg_.r, frame_bg_.g, frame_bg_.b);
    const SDL_Rect sides[4] = {{0, 0, win->w, box.y},
                               {0, box.y + box.h, win->w, win->h - box.y - box.h},
                               {0, box.y, box.x, box.h},
                               {box.x + box.w, box.y, win->w - box.x - box.w, box.h}};
    for (const SDL_Rect& r : sides)
      if (r.w > 0 && r.h > 0) SDL_FillRect(win, &r, c);
    shown_bars_ = frame_bg_;
  }
  SDL_Surface* out = bars ? boxed_ : win;
  const bool xrgb = win->format->format == SDL_PIXELFORMAT_RGB888 || win->format->format == SDL_PIXELFORMAT_ARGB8888;
  if (!xrgb || !out) {
    SDL_Rect dst{box.x, box.y, box.w, box.h};
    SDL_BlitScaled(screen_, nullptr, win, &dst);
    SDL_UpdateWindowSurface(p_.window);
    return;
  }
  const bool same = out->w == screen_->w && out->h == screen_->h;
  const double sx = double(out->w) / screen_->w, sy = double(out->h) / screen_->h;
  for (SDL_Rect& r : damage_) {
    if (same) {
      raster::copy(out, screen_, &r, r.x, r.y);
    } else {
      // The window's pixels that the damaged view pixels reach through the filter, a pixel to spare.
      const int x0 = std::max(0, int(std::floor(r.x * sx)) - 2), y0 = std::max(0, int(std::floor(r.y * sy)) - 2);
      const int x1 = std::min(out->w, int(std::ceil((r.x + r.w) * sx)) + 2);
      const int y1 = std::min(out->h, int(std::ceil((r.y + r.h) * sy)) + 2);
      r = SDL_Rect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
      raster::stretch(out, screen_, r);
    }
    r.x += box.x;
    r.y += box.y;
  }
  if (fresh && bars) {
    SDL_UpdateWindowSurface(p_.window);
    return;
  }
  SDL_UpdateWindowSurfaceRects(p_.window, damage_.data(), int(damage_.size()));
}

}  // namespace eng
