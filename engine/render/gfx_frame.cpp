// The software path's frame: draws routed to a canvas or to the frame's record, the damage drawn.
#include <algorithm>
#include <cmath>

#include "engine/render/gfx_impl.h"
#include "engine/render/raster.h"

namespace eng {

namespace {

// Beyond a few rectangles, another XShm put costs more than the pixels it saves.
constexpr size_t kMaxDamageRects = 6;

}  // namespace

CanvasSlot* Gfx::Impl::canvas_slot(int id) {
  for (auto& c : canvases)
    if (c.id == id) return &c;
  return nullptr;
}

CanvasSlot* Gfx::Impl::target_slot() { return target_canvas < 0 ? nullptr : canvas_slot(target_canvas); }

void Gfx::Impl::touch(CanvasSlot& c) {
  // The frame's record still needs what the canvas shows now.
  if (c.pending) frame.detach(c.surf);
  c.pending = false;
  c.version = ++write_serial;
}

SDL_Surface* Gfx::Impl::target_surface() {
  if (CanvasSlot* c = target_slot()) {
    touch(*c);
    return c->surf;
  }
  // Drawn outside the record, the picture no longer matches it: the next frame is drawn whole.
  if (recording && !immediate) draw_whole_frame();
  if (!recording) frame.forget();
  ++screen_changes;
  return screen_surf;
}

// Every software draw goes one way: into the targeted canvas at once; onto the screen outside a frame at once (the
// record no longer matches the picture then); during a frame into the record, and also at once when the frame is
// being drawn as it goes.
template <class Draw, class Record>
void Gfx::Impl::route(Draw&& draw, Record&& record) {
  if (CanvasSlot* c = target_slot()) {
    touch(*c);
    draw(c->surf);
    return;
  }
  if (!screen_surf) return;
  ++screen_changes;
  if (recording) {
    record();
    if (!immediate) return;
  } else {
    frame.forget();
  }
  draw(screen_surf);
}

void Gfx::Impl::emit_blit(SDL_Surface* src, const SDL_Rect* part, int x, int y, uint8_t opacity, CanvasSlot* from) {
  if (!src) return;
  route([&](SDL_Surface* dst) { raster::blit(dst, src, part, x, y, opacity); },
        [&] {
          frame.blit(src, from ? static_cast<const void*>(from->surf) : src, from ? from->version : 0, part, x, y,
                     opacity);
          if (from) from->pending = true;
        });
}

void Gfx::Impl::emit_scaled(SDL_Surface* src, const Scaling& how, int left, int top) {
  if (!src) return;
  route([&](SDL_Surface* dst) { draw_scaled(dst, src, how, left, top); },
        [&] { frame.scaled(src, how, left, top); });
}

void Gfx::Impl::emit_rect(double x1, double y1, double x2, double y2) {
  const uint8_t a = alpha8();
  x1 *= pixel_scale;
  y1 *= pixel_scale;
  x2 *= pixel_scale;
  y2 *= pixel_scale;
  route([&](SDL_Surface* dst) { raster::fill_rect(dst, x1, y1, x2, y2, colour, a); },
        [&] { frame.rect(x1, y1, x2, y2, colour, a); });
}

void Gfx::Impl::emit_fan(const float* xy, int n) {
  const uint8_t a = alpha8();
  route([&](SDL_Surface* dst) { raster::fill_fan(dst, xy, n, colour, a); }, [&] { frame.fan(xy, n, colour, a); });
}

void Gfx::Impl::emit_line(float x1, float y1, float x2, float y2, bool skip_last) {
  const uint8_t a = alpha8();
  const auto k = float(pixel_scale);
  x1 *= k;
  y1 *= k;
  x2 *= k;
  y2 *= k;
  line_strands(pixel_scale, x1, y1, x2, y2, [&](float sx1, float sy1, float sx2, float sy2) {
    route([&](SDL_Surface* dst) { raster::line(dst, sx1, sy1, sx2, sy2, colour, a, skip_last); },
          [&] { frame.line(sx1, sy1, sx2, sy2, colour, a, skip_last); });
  });
}

void Gfx::Impl::begin_recording(Colour background) {
  if (recording) finish_recording();  // a frame begun and never ended is still drawn
  // Another ground colour changes every pixel not drawn over.
  if (!(background == frame_bg)) frame.forget();
  frame_bg = background;
  frame.begin(pic_w(), pic_h());
  ++screen_changes;
  for (auto& c : canvases) c.pending = false;
  for (auto& c : canvas_pool) c.pending = false;
  recording = true;
  immediate = false;
}

void Gfx::Impl::draw_whole_frame() {
  if (!screen_surf) return;
  SDL_SetClipRect(screen_surf, nullptr);
  raster::clear(screen_surf, frame_bg, 255);
  frame.replay(screen_surf);
  immediate = true;
}

void Gfx::Impl::finish_recording() {
  if (!recording) return;
  recording = false;
  if (!screen_surf) return;
  if (immediate) {
    // Drawn as recorded: already complete, shown whole.
    damage.assign(1, SDL_Rect{0, 0, screen_surf->w, screen_surf->h});
    return;
  }
  frame.damage(damage, kMaxDamageRects);
  // The screen may have been made again mid-frame at another size: then all of it is damage.
  if (frame.whole() || screen_surf->w != pic_w() || screen_surf->h != pic_h())
    damage.assign(1, SDL_Rect{0, 0, screen_surf->w, screen_surf->h});
  for (const SDL_Rect& r : damage) {
    SDL_SetClipRect(screen_surf, &r);
    raster::clear(screen_surf, frame_bg, 255);
    frame.replay(screen_surf);
  }
  SDL_SetClipRect(screen_surf, nullptr);
}

}  // namespace eng
