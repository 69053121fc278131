// The software renderer's frame: draws routed to a canvas or to the frame's record, the damage drawn.
#include <algorithm>
#include <cmath>

#include "engine/render/raster.h"
#include "engine/render/software/software_renderer.h"

namespace eng {

namespace {

// Beyond a few rectangles, another XShm put costs more than the pixels it saves.
constexpr size_t kMaxDamageRects = 6;

}  // namespace

void SoftwareRenderer::touch(CanvasSlot& c) {
  // The frame's record still needs what the canvas shows now.
  if (c.pending) frame_.detach(c.surf);
  c.pending = false;
  c.version = ++write_serial_;
}

SDL_Surface* SoftwareRenderer::target_surface() {
  if (CanvasSlot* c = p_.target_slot()) {
    touch(*c);
    return c->surf;
  }
  // Drawn outside the record, the picture no longer matches it: the next frame is drawn whole.
  if (recording_ && !immediate_) draw_whole_frame();
  if (!recording_) frame_.forget();
  ++p_.screen_changes;
  return screen_;
}

// Every software draw goes one way: into the targeted canvas at once; onto the screen outside a frame at once (the
// record no longer matches the picture then); during a frame into the record, and also at once when the frame is
// being drawn as it goes.
template <class Draw, class Record>
void SoftwareRenderer::route(Draw&& draw, Record&& record) {
  if (CanvasSlot* c = p_.target_slot()) {
    touch(*c);
    draw(c->surf);
    return;
  }
  if (!screen_) return;
  ++p_.screen_changes;
  if (recording_) {
    record();
    if (!immediate_) return;
  } else {
    frame_.forget();
  }
  draw(screen_);
}

void SoftwareRenderer::emit_blit(SDL_Surface* src, const SDL_Rect* part, int x, int y, uint8_t opacity,
                                 CanvasSlot* from) {
  if (!src) return;
  route([&](SDL_Surface* dst) { raster::blit(dst, src, part, x, y, opacity); },
        [&] {
          frame_.blit(src, from ? static_cast<const void*>(from->surf) : src, from ? from->version : 0, part, x, y,
                      opacity);
          if (from) from->pending = true;
        });
}

void SoftwareRenderer::emit_scaled(SDL_Surface* src, const Scaling& how, int left, int top) {
  if (!src) return;
  route([&](SDL_Surface* dst) { draw_scaled(dst, src, how, left, top); },
        [&] { frame_.scaled(src, how, left, top); });
}

void SoftwareRenderer::emit_rect(double x1, double y1, double x2, double y2) {
  const uint8_t a = p_.alpha8();
  x1 *= p_.pixel_scale;
  y1 *= p_.pixel_scale;
  x2 *= p_.pixel_scale;
  y2 *= p_.pixel_scale;
  route([&](SDL_Surface* dst) { raster::fill_rect(dst, x1, y1, x2, y2, p_.colour, a); },
        [&] { frame_.rect(x1, y1, x2, y2, p_.colour, a); });
}

void SoftwareRenderer::emit_fan(const float* xy, int n) {
  const uint8_t a = p_.alpha8();
  route([&](SDL_Surface* dst) { raster::fill_fan(dst, xy, n, p_.colour, a); },
        [&] { frame_.fan(xy, n, p_.colour, a); });
}

void SoftwareRenderer::emit_line(float x1, float y1, float x2, float y2, bool skip_last) {
  const uint8_t a = p_.alpha8();
  const auto k = float(p_.pixel_scale);
  x1 *= k;
  y1 *= k;
  x2 *= k;
  y2 *= k;
  line_strands(p_.pixel_scale, x1, y1, x2, y2, [&](float sx1, float sy1, float sx2, float sy2) {
    route([&](SDL_Surface* dst) { raster::line(dst, sx1, sy1, sx2, sy2, p_.colour, a, skip_last); },
          [&] { frame_.line(sx1, sy1, sx2, sy2, p_.colour, a, skip_last); });
  });
}

void SoftwareRenderer::begin_frame(Colour background) {
  if (!screen_) make_screen();
  begin_recording(background);
}

void SoftwareRenderer::end_frame() {
  finish_recording();
  present();
}

void SoftwareRenderer::begin_recording(Colour background) {
  if (recording_) finish_recording();  // a frame begun and never ended is still drawn
  // Another ground colour changes every pixel not drawn over.
  if (!(background == frame_bg_)) frame_.forget();
  frame_bg_ = background;
  frame_.begin(p_.pic_w(), p_.pic_h());
  ++p_.screen_changes;
  for (auto& c : p_.canvases) c.pending = false;
  for (auto& c : p_.canvas_pool) c.pending = false;
  recording_ = true;
  immediate_ = false;
}

void SoftwareRenderer::draw_whole_frame() {
  if (!screen_) return;
  SDL_SetClipRect(screen_, nullptr);
  raster::clear(screen_, frame_bg_, 255);
  frame_.replay(screen_);
  immediate_ = true;
}

void SoftwareRenderer::finish_recording() {
  if (!recording_) return;
  recording_ = false;
  if (!screen_) return;
  if (immediate_) {
    // Drawn as recorded: already complete, shown whole.
    damage_.assign(1, SDL_Rect{0, 0, screen_->w, screen_->h});
    return;
  }
  frame_.damage(damage_, kMaxDamageRects);
  // The screen may have been made again mid-frame at another size: then all of it is damage.
  if (frame_.whole() || screen_->w != p_.pic_w() || screen_->h != p_.pic_h())
    damage_.assign(1, SDL_Rect{0, 0, screen_->w, screen_->h});
  for (const SDL_Rect& r : damage_) {
    SDL_SetClipRect(screen_, &r);
    raster::clear(screen_, frame_bg_, 255);
    frame_.replay(screen_);
  }
  SDL_SetClipRect(screen_, nullptr);
}

}  // namespace eng
