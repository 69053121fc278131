// The software renderer's picture shown in a browser's page: SDL's window surface would be converted and uploaded
// whole at every update, at CSS-pixel size; instead the damaged rectangles of our own picture, drawn at device
// pixels, are converted into a page buffer and put into the page's canvas, those rectangles only.
#include <emscripten/emscripten.h>

#include "engine/render/software/software_renderer.h"

namespace eng {

namespace {

// Our picture's pixels are 0xAARRGGBB words; a canvas takes the bytes R, G, B, A: on a little-endian machine
// the words 0xAABBGGRR. Fully opaque: the canvas would blend a transparent pixel with the page behind it.
void to_page(const SDL_Surface* from, std::vector<uint32_t>& to, int width, const SDL_Rect& r) {
  for (int y = r.y; y < r.y + r.h; ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(from->pixels) + y * from->pitch) + r.x;
    uint32_t* dst = to.data() + size_t(y) * size_t(width) + size_t(r.x);
    for (int x = 0; x < r.w; ++x) {
      const uint32_t p = src[x];
      dst[x] = 0xFF000000u | (p & 0x0000FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    }
  }
}

}  // namespace

void SoftwareRenderer::present() {
  if (!screen_) return;
  const int w = screen_->w, h = screen_->h;
  const SDL_Rect whole{0, 0, w, h};
  const PixelRect box = letterbox(p_.win_w, p_.win_h, w, h);
  const bool fresh = p_.resets.expose.exchange(false) || w != page_w_ || h != page_h_ || box != boxed_rect_ ||
                     !(frame_bg_ == shown_bars_);
  if (fresh) damage_.assign(1, whole);
  if (damage_.empty()) return;
  if (w != page_w_ || h != page_h_) {
    page_pixels_.assign(size_t(w) * size_t(h), 0xFF000000u);
    page_w_ = w;
    page_h_ = h;
  }
  boxed_rect_ = box;
  shown_bars_ = frame_bg_;
  std::vector<int> rects;
  rects.reserve(damage_.size() * 4);
  for (const SDL_Rect& r : damage_) {
    SDL_Rect c;
    if (!SDL_IntersectRect(&r, &whole, &c)) continue;
    to_page(screen_, page_pixels_, w, c);
    rects.insert(rects.end(), {c.x, c.y, c.w, c.h});
  }
  const int bars = (frame_bg_.r << 16) | (frame_bg_.g << 8) | frame_bg_.b;
  EM_ASM({ Module.tollixPage.present($0, $1, $2, $3, $4, $5, $6, $7, $8, $9, $10); }, page_pixels_.data(), w, h,
         rects.data(), int(rects.size() / 4), box.x, box.y, box.w, box.h, bars, fresh);
}

}  // namespace eng
