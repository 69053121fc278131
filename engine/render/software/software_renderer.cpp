// The software renderer's set-up and its draws: shapes, images, texts, canvases and snapshots as ARGB surfaces.
#include "engine/render/software/software_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/raster.h"

namespace eng {

namespace {

// Turned about its top-left corner (x, y), counterclockwise with y down: where its middle lands.
void turned_centre(double x, double y, double w, double h, double angle, double& cx, double& cy) {
  const double a = angle * 3.14159265358979323846 / 180, c = std::cos(a), s = std::sin(a);
  cx = x + w / 2 * c + h / 2 * s;
  cy = y - w / 2 * s + h / 2 * c;
}

}  // namespace

SoftwareRenderer::~SoftwareRenderer() {
  if (screen_) SDL_FreeSurface(screen_);
  if (boxed_) SDL_FreeSurface(boxed_);
}

bool SoftwareRenderer::start() {
  // Our own pixel code is the fast path without a GPU: under a software GL (Xvfb, virtual machines) a GL renderer
  // costs several times more per frame, and SDL's software blits several times more than ours. Without this hint
  // SDL would show the window's surface through GL again.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return make_screen();
}

bool SoftwareRenderer::make_screen() {
  if (screen_) SDL_FreeSurface(screen_);
  screen_ = SDL_CreateRGBSurfaceWithFormat(0, p_.pic_w(), p_.pic_h(), 32, SDL_PIXELFORMAT_ARGB8888);
  if (!screen_) return false;
  SDL_SetSurfaceBlendMode(screen_, SDL_BLENDMODE_NONE);
  raster::clear(screen_, c_black, 255);
  frame_.forget();
  return true;
}

// ---- shapes ----

void SoftwareRenderer::fill_fan() {
  const int n = int(p_.verts.size());
  if (n < 3) return;
  static_assert(sizeof(SDL_FPoint) == 2 * sizeof(float));
  auto& points = p_.points;
  points.clear();
  const auto k = float(p_.pixel_scale);
  for (const auto& v : p_.verts) points.push_back({v.position.x * k, v.position.y * k});
  emit_fan(&points[0].x, n);
}

void SoftwareRenderer::lines(const float* xy, int n) {
  if (n < 2) return;
  const bool closed = xy[0] == xy[2 * n - 2] && xy[1] == xy[2 * n - 1];
  for (int i = 0; i + 1 < n; ++i)
    emit_line(xy[2 * i], xy[2 * i + 1], xy[2 * i + 2], xy[2 * i + 3], closed || i + 2 < n);
}

void SoftwareRenderer::rect(double x1, double y1, double x2, double y2, bool outline) {
  if (outline) {
    const float pts[10] = {float(x1), float(y1), float(x2), float(y1), float(x2), float(y2),
                           float(x1), float(y2), float(x1), float(y1)};
    lines(pts, 5);
    return;
  }
  emit_rect(x1, y1, x2, y2);
}

void SoftwareRenderer::line(float x1, float y1, float x2, float y2) { emit_line(x1, y1, x2, y2, false); }

// ---- images and texts ----

void SoftwareRenderer::warm_image(ImageRec& rec, int bucket) {
  if (!p_.image_raster(rec, bucket)) rec.failed = true;
}

void SoftwareRenderer::draw_image(ImageRec& rec, int bucket, double x, double y, double xscale, double yscale,
                                  double angle, Colour tint, uint8_t alpha) {
  PreparedKey k;
  k.source = rec.serial;
  k.version = uint32_t(bucket - kMinBucket);
  k.w = std::max(1, int(std::lround(rec.desc.width * std::fabs(xscale))));
  k.h = std::max(1, int(std::lround(rec.desc.height * std::fabs(yscale))));
  k.angle_q = quarter_degrees(angle);
  k.flip = uint8_t((xscale < 0 ? SDL_FLIP_HORIZONTAL : 0) | (yscale < 0 ? SDL_FLIP_VERTICAL : 0));
  k.tint = tint;
  k.alpha = alpha;
  // A kept copy draws without its raster, which the budget may have given back.
  const bool kept = p_.prepared.find(k, prepared_hash(k)) != nullptr;
  SDL_Surface* src = kept ? nullptr : p_.image_raster(rec, bucket);
  if (!kept && !src) {
    rec.failed = true;
    return;
  }
  draw_prepared(k, src, x, y);
}

void SoftwareRenderer::draw_prepared(const PreparedKey& k, SDL_Surface* src, double x, double y) {
  const double angle = k.angle_q / 4.0;
  int W, H;
  turned_size(k.w, k.h, angle, W, H);
  const int left = int(std::lround(x - W / 2.0)), top = int(std::lround(y - H / 2.0));
  const uint64_t hash = prepared_hash(k);
  PreparedEntry* e = p_.prepared.find(k, hash);
  if (e) e->last_use = p_.use();
  if (!e && !src) return;
  if (!e && double(W) * H > double(kMaxKeptPixels) * std::max(1.0, p_.pixel_scale * p_.pixel_scale)) {
    // Too big to keep (a button zooming past the screen): resampled straight from the raster where the target
    // needs it, a piece at a time, so no copy of it lives through the frame.
    emit_scaled(src, Scaling{k.w, k.h, angle, bool(k.flip & 1), bool(k.flip & 2), p_.smooth_for(k), k.tint, k.alpha},
                left, top);
    return;
  }
  if (!e) {
    // A copy pays for itself when it is drawn again. One drawn a single time (a token growing, a disc zooming: a new
    // size every frame) would cost a fresh buffer and push older copies and rasters out of the budget, to be made
    // again: the first time a key is seen it is resampled straight onto the target instead, the same pixels.
    const bool again = seen_before(hash);
    // Past the budget with what this frame draws, a copy would only raise the peak.
    const size_t bytes = size_t(W) * size_t(H) * 4;
    if (again) p_.make_room(bytes);
    if (!again || p_.kept_bytes() + bytes > p_.budget_now()) {
      emit_scaled(src, Scaling{k.w, k.h, angle, bool(k.flip & 1), bool(k.flip & 2), p_.smooth_for(k), k.tint, k.alpha},
                  left, top);
      return;
    }
    e = p_.prepared_copy(k, src, angle);
  }
  if (e) emit_blit(e->surf, nullptr, left, top, 255);  // made at W x H
}

bool SoftwareRenderer::seen_before(uint64_t hash) {
  // Two ways a set: one slot a set would let two keys of a page that share it push each other out for ever, so that
  // neither were ever copied and both were resampled every frame.
  SeenSet& set = prepared_seen_[hash % kPreparedSeenSets];
  for (int i = 0; i < 2; ++i)
    if (set.hash[i] == hash) {
      set.newest = uint8_t(i);
      return true;
    }
  set.newest ^= 1;
  set.hash[set.newest] = hash;
  return false;
}

void SoftwareRenderer::keep_text(TextEntry& e, SDL_Surface* block, size_t bytes) {
  e.block = block;  // prepared per colour and scale when drawn
  p_.draw_cache.add_bytes(e, bytes);
}

void SoftwareRenderer::draw_text(TextEntry& e, double x, double top, double step, double ax, double ay, int flip,
                                 uint8_t alpha) {
  // The whole block is prepared in this colour and size once; each line is then a plain 1:1 copy out of it.
  PreparedKey k;
  k.source = kTextSource | e.serial;
  k.w = std::max(1, int(std::lround(e.block->w * ax)));
  k.h = std::max(1, int(std::lround(e.block->h * ay)));
  k.flip = uint8_t(flip);
  k.tint = p_.colour;
  k.alpha = alpha;
  PreparedEntry* pe = p_.prepared_copy(k, e.block, 0);
  if (!pe) return;
  for (size_t i = 0; i < e.lines.size(); ++i) {
    const TextLine& l = e.lines[i];
    if (l.tex_w <= 0) continue;
    const double lw = l.width * ax;
    double lx = x;
    if (p_.halign == HAlign::Center) lx = x - lw / 2;
    if (p_.halign == HAlign::Right) lx = x - lw;
    const int y0 = int(std::lround(double(i) * e.line_h * ay)), y1 = int(std::lround(double(i + 1) * e.line_h * ay));
    const int sw = std::min(pe->w, int(std::lround(l.tex_w * ax)));
    SDL_Rect src{(flip & SDL_FLIP_HORIZONTAL) ? pe->w - sw : 0, (flip & SDL_FLIP_VERTICAL) ? pe->h - y1 : y0, sw,
                 y1 - y0};
    emit_blit(pe->surf, &src, int(std::lround(lx)), int(std::lround(top + step * double(i))), 255);
  }
}

// ---- canvases and snapshots ----

bool SoftwareRenderer::make_canvas(CanvasSlot& c) {
  if (!c.surf) c.surf = SDL_CreateRGBSurfaceWithFormat(0, c.w, c.h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!c.surf) return false;
  touch(c);
  raster::clear(c.surf, c_black, 0);
  return true;
}

void SoftwareRenderer::clear_target(Colour c, uint8_t alpha) { raster::clear(target_surface(), c, alpha); }

void SoftwareRenderer::draw_canvas(CanvasSlot& from, double x, double y, double xscale, double yscale, double angle,
                                   double alpha) {
  SDL_Surface* src = from.surf;
  const Uint8 a8 = opacity8(alpha);
  if (a8 == 0) return;
  const int w = std::max(1, int(std::lround(src->w * std::fabs(xscale))));
  const int h = std::max(1, int(std::lround(src->h * std::fabs(yscale))));
  if (angle == 0 && w == src->w && h == src->h && xscale > 0 && yscale > 0) {
    emit_blit(src, nullptr, int(std::lround(x)), int(std::lround(y)), a8, &from);
    return;
  }
  PreparedKey k;
  k.w = w;
  k.h = h;
  k.angle_q = quarter_degrees(angle);
  k.flip = uint8_t((xscale < 0 ? 1 : 0) | (yscale < 0 ? 2 : 0));
  double cx, cy;
  turned_centre(x, y, w, h, angle, cx, cy);
  k.source = kCanvasSource | uint32_t(from.id);
  k.version = uint32_t(from.version);
  // A canvas drawn the same way twice in a row is likely to stay so (a wheel at rest): its turned copy is kept.
  // One that turns or changes every frame (a wheel being dragged) is turned for this draw only, so it does not
  // push every other prepared copy out of the cache.
  const bool steady = k == from.last_turn;
  from.last_turn = k;
  if (steady) {
    if (PreparedEntry* e = p_.prepared_copy(k, src, k.angle_q / 4.0))
      emit_blit(e->surf, nullptr, int(std::lround(cx - e->w / 2.0)), int(std::lround(cy - e->h / 2.0)), a8);
    return;
  }
  SDL_Surface* t = prepare_surface(src, w, h, k.angle_q / 4.0, k.flip & 1, k.flip & 2, c_white, 255);
  if (!t) return;
  emit_blit(t, nullptr, int(std::lround(cx - t->w / 2.0)), int(std::lround(cy - t->h / 2.0)), a8);
  SDL_FreeSurface(t);  // the frame's record holds it as long as it needs it
}

void SoftwareRenderer::draw_canvas_part(CanvasSlot& c, const SDL_Rect& part, double x, double y) {
  emit_blit(c.surf, &part, int(std::lround(x)), int(std::lround(y)), 255, &c);
}

SDL_Surface* SoftwareRenderer::held_picture() {
  if (!picture_readable() || !screen_) return nullptr;
  if (recording_ && !immediate_) draw_whole_frame();
  ++screen_->refcount;
  return screen_;
}

SDL_Surface* SoftwareRenderer::read_screen(int x, int y, int w, int h) {
  if (!picture_readable() || !screen_) return nullptr;
  SDL_Rect want{x, y, w, h}, view{0, 0, screen_->w, screen_->h}, r;
  if (!SDL_IntersectRect(&want, &view, &r)) return nullptr;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, r.w, r.h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  if (recording_ && !immediate_) draw_whole_frame();  // the picture so far, complete
  raster::copy(s, screen_, &r, 0, 0);
  return s;
}

bool SoftwareRenderer::share_snapshot(SnapshotSlot& slot, const SnapshotSlot& before) {
  slot = before;
  ++slot.surf->refcount;
  return true;
}

bool SoftwareRenderer::hold_snapshot(SnapshotSlot& slot, SDL_Surface* s) {
  slot.surf = s;
  return true;
}

void SoftwareRenderer::draw_snapshot(const SnapshotSlot& s, double x, double y, uint8_t alpha) {
  emit_blit(s.surf, nullptr, int(std::lround(x)), int(std::lround(y)), alpha);
}

SDL_Surface* SoftwareRenderer::read_window() {
  SDL_Surface* win = p_.window ? SDL_GetWindowSurface(p_.window) : nullptr;
  return win ? SDL_ConvertSurfaceFormat(win, SDL_PIXELFORMAT_RGB24, 0) : nullptr;
}

}  // namespace eng
