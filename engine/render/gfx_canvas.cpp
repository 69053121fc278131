// Off-screen canvases (which can be lost), snapshots of the picture, and reading the picture back (PNG, pixels).
#include <algorithm>
#include <cmath>

#include "engine/render/gfx_impl.h"
#include "engine/render/raster.h"
#include "engine/storage/storage.h"

namespace eng {

namespace {

constexpr size_t kPoolMax = 8;

void clear_texture(SDL_Renderer* r, SDL_Texture* t) {
  SDL_SetRenderTarget(r, t);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
  SDL_RenderClear(r);
}

// Turned about its top-left corner (x, y), counterclockwise with y down: where its middle lands.
void turned_centre(double x, double y, double w, double h, double angle, double& cx, double& cy) {
  const double a = angle * 3.14159265358979323846 / 180, c = std::cos(a), s = std::sin(a);
  cx = x + w / 2 * c + h / 2 * s;
  cy = y - w / 2 * s + h / 2 * c;
}

}  // namespace

void free_slot(CanvasSlot& c) {
  if (c.tex) SDL_DestroyTexture(c.tex);
  if (c.surf) SDL_FreeSurface(c.surf);
  c.tex = nullptr;
  c.surf = nullptr;
}

void Gfx::Impl::free_canvases() {
  for (auto& c : canvases) free_slot(c);
  for (auto& c : canvas_pool) free_slot(c);
  canvases.clear();
  canvas_pool.clear();
  if (target_canvas >= 0) {
    target_canvas = -1;
    apply_target();
  }
}

void Gfx::Impl::free_snapshots() {
  for (auto& s : snapshots) free_slot(s);
  snapshots.clear();
}

int Gfx::canvas_create(int w, int h) {
  Impl& p = *p_;
  if (!p.ready || w <= 0 || h <= 0) return -1;
  // Held at the picture's pixel scale and drawn 1:1 onto it.
  w = std::max(1, p.dev(w));
  h = std::max(1, p.dev(h));
  CanvasSlot slot;
  // Widgets make and free a canvas every frame: a freed one of the same size is taken back instead.
  for (size_t i = 0; i < p.canvas_pool.size(); ++i) {
    if (p.canvas_pool[i].w == w && p.canvas_pool[i].h == h) {
      slot = p.canvas_pool[i];
      p.canvas_pool.erase(p.canvas_pool.begin() + long(i));
      break;
    }
  }
  if (!slot.surf && !slot.tex) p.make_room(size_t(w) * size_t(h) * 4);
  slot.w = w;
  slot.h = h;
  slot.last_use = p.use();
  if (p.raster) {
    if (!slot.surf) slot.surf = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!slot.surf) return -1;
    p.touch(slot);
    raster::clear(slot.surf, c_black, 0);
  } else {
    if (!slot.tex) {
      slot.tex = SDL_CreateTexture(p.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
      if (!slot.tex) return -1;
      SDL_SetTextureBlendMode(slot.tex, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(slot.tex, SDL_ScaleModeLinear);
    }
    clear_texture(p.renderer, slot.tex);
  }
  slot.id = p.next_canvas++;
  p.canvases.push_back(slot);
  p.apply_target();
  return slot.id;
}

bool Gfx::canvas_exists(int id) const {
  // Asking counts as a use: an owner that found its canvas goes on to draw it, so it must not be lost before then.
  if (CanvasSlot* c = p_->canvas_slot(id)) {
    c->last_use = p_->use();
    return true;
  }
  return false;
}

void Gfx::canvas_free(int id) {
  Impl& p = *p_;
  for (size_t i = 0; i < p.canvases.size(); ++i) {
    if (p.canvases[i].id != id) continue;
    CanvasSlot c = p.canvases[i];
    c.last_use = p.use();
    p.canvases.erase(p.canvases.begin() + long(i));
    if (p.canvas_pool.size() >= kPoolMax) {
      free_slot(p.canvas_pool.front());
      p.canvas_pool.erase(p.canvas_pool.begin());
    }
    p.canvas_pool.push_back(c);
    if (p.target_canvas == id) {
      p.target_canvas = -1;
      p.apply_target();
    }
    return;
  }
}

void Gfx::canvas_target(int id) {
  Impl& p = *p_;
  if (!canvas_exists(id)) return;  // marks it used
  p.target_canvas = id;
  p.apply_target();
}

void Gfx::canvas_reset_target() {
  p_->target_canvas = -1;
  p_->apply_target();
}

void Gfx::canvas_clear(Colour c, double alpha) {
  Impl& p = *p_;
  if (!p.ready) return;
  if (p.raster) {
    raster::clear(p.target_surface(), c, opacity8(alpha));
    return;
  }
  SDL_SetRenderDrawColor(p.renderer, c.r, c.g, c.b, opacity8(alpha));
  SDL_RenderClear(p.renderer);
}

void Gfx::canvas_draw(int id, double x, double y, double xscale, double yscale, double angle, double alpha) {
  Impl& p = *p_;
  p.to_target(x, y);
  if (!p.ready || xscale == 0 || yscale == 0) return;
  for (auto& c : p.canvases) {
    if (c.id != id) continue;
    c.last_use = p.use();
    if (p.raster) {
      p.draw_surface(c.surf, x, y, xscale, yscale, angle, alpha, c);
      return;
    }
    SDL_SetTextureColorMod(c.tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(c.tex, opacity8(alpha));
    const double w = c.w * std::fabs(xscale), h = c.h * std::fabs(yscale);
    SDL_FRect dst{float(x), float(y), float(w), float(h)};
    int flip = (xscale < 0 ? SDL_FLIP_HORIZONTAL : 0) | (yscale < 0 ? SDL_FLIP_VERTICAL : 0);
    if (angle == 0 && flip == 0) {
      SDL_RenderCopyF(p.renderer, c.tex, nullptr, &dst);
    } else {
      // Turned about its top-left corner, which stays on (x, y).
      SDL_FPoint pivot{0, 0};
      SDL_RenderCopyExF(p.renderer, c.tex, nullptr, &dst, -angle, &pivot, SDL_RendererFlip(flip));
    }
    return;
  }
}

void Gfx::canvas_draw_part(int id, int left, int top, int w, int h, double x, double y) {
  Impl& p = *p_;
  p.to_target(x, y);
  if (!p.ready) return;
  const SDL_Rect src = p.device_rect(left, top, w, h);
  left = src.x;
  top = src.y;
  for (auto& c : p.canvases) {
    if (c.id != id) continue;
    c.last_use = p.use();
    SDL_Rect bounds{0, 0, c.w, c.h};
    SDL_Rect part;
    if (!SDL_IntersectRect(&src, &bounds, &part)) return;
    if (p.raster) {
      p.emit_blit(c.surf, &part, int(std::lround(x + part.x - left)), int(std::lround(y + part.y - top)), 255, &c);
      return;
    }
    SDL_SetTextureColorMod(c.tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(c.tex, 255);
    SDL_FRect dst{float(x + part.x - left), float(y + part.y - top), float(part.w), float(part.h)};
    SDL_RenderCopyF(p.renderer, c.tex, &part, &dst);
    return;
  }
}

void Gfx::Impl::draw_surface(SDL_Surface* src, double x, double y, double xscale, double yscale, double angle,
                             double alpha, CanvasSlot& from) {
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
    if (PreparedEntry* e = prepared_copy(k, src, k.angle_q / 4.0))
      emit_blit(e->surf, nullptr, int(std::lround(cx - e->w / 2.0)), int(std::lround(cy - e->h / 2.0)), a8);
    return;
  }
  SDL_Surface* t = prepare_surface(src, w, h, k.angle_q / 4.0, k.flip & 1, k.flip & 2, c_white, 255);
  if (!t) return;
  emit_blit(t, nullptr, int(std::lround(cx - t->w / 2.0)), int(std::lround(cy - t->h / 2.0)), a8);
  SDL_FreeSurface(t);  // the frame's record holds it as long as it needs it
}

void Gfx::lose_canvases() { p_->free_canvases(); }

SDL_Rect Gfx::Impl::device_rect(int x, int y, int w, int h) const {
  const int x0 = dev(x), y0 = dev(y);
  return SDL_Rect{x0, y0, dev(x + w) - x0, dev(y + h) - y0};
}

SDL_Surface* Gfx::Impl::held_picture() {
  if (!raster || (!headless && !screen_enabled) || !screen_surf) return nullptr;
  if (recording && !immediate) draw_whole_frame();
  ++screen_surf->refcount;
  return screen_surf;
}

SDL_Surface* Gfx::Impl::read_screen(int x, int y, int w, int h) {
  // Only a picture held in memory can be read back: headless always, in a window through the screen canvas.
  if (!headless && !screen_enabled) return nullptr;
  if (raster ? !screen_surf : (!renderer || !screen)) return nullptr;
  SDL_Rect want{x, y, w, h}, view{0, 0, raster ? screen_surf->w : pic_w(), raster ? screen_surf->h : pic_h()}, r;
  if (!SDL_IntersectRect(&want, &view, &r)) return nullptr;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, r.w, r.h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  if (raster) {
    if (recording && !immediate) draw_whole_frame();  // the picture so far, complete
    raster::copy(s, screen_surf, &r, 0, 0);
    return s;
  }
  SDL_SetRenderTarget(renderer, screen);
  int rc = SDL_RenderReadPixels(renderer, &r, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch);
  apply_target();
  if (rc != 0) {
    SDL_FreeSurface(s);
    return nullptr;
  }
  return s;
}

namespace {

// An SDL stream that appends whatever is written to a string (hidden.unknown.data1): a picture encoded in memory.
size_t append_to_string(SDL_RWops* rw, const void* data, size_t size, size_t count) {
  static_cast<std::string*>(rw->hidden.unknown.data1)->append(static_cast<const char*>(data), size * count);
  return count;
}

// Only "where am I" can be answered: the stream is written front to back.
Sint64 tell_string_stream(SDL_RWops* rw, Sint64 offset, int whence) {
  if (offset != 0 || whence != RW_SEEK_CUR) return -1;
  return static_cast<Sint64>(static_cast<std::string*>(rw->hidden.unknown.data1)->size());
}

int close_string_stream(SDL_RWops* rw) {
  SDL_FreeRW(rw);
  return 0;
}

// The ARGB pixels of s as RGB bytes in its own buffer, front to back (a pixel's bytes never land past its own):
// a display-sized picture is not held twice over.
SDL_Surface* pack_rgb(SDL_Surface* s) {
  if (s->format->format != SDL_PIXELFORMAT_ARGB8888) return SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB24, 0);
  auto* bytes = static_cast<uint8_t*>(s->pixels);
  uint8_t* o = bytes;
  for (int y = 0; y < s->h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(bytes + size_t(y) * size_t(s->pitch));
    for (int x = 0; x < s->w; ++x, o += 3) {
      const uint32_t v = row[x];
      o[0] = uint8_t(v >> 16);
      o[1] = uint8_t(v >> 8);
      o[2] = uint8_t(v);
    }
  }
  return SDL_CreateRGBSurfaceWithFormatFrom(bytes, s->w, s->h, 24, s->w * 3, SDL_PIXELFORMAT_RGB24);
}

// Writes the surface (freed here; its pixels are packed over) as a PNG file.
bool save_png(SDL_Surface* s, const std::string& path) {
  if (!s) return false;
  // The picture is opaque; a stray alpha left by blending into the canvas must not show through in viewers.
  SDL_Surface* out = pack_rgb(s);
  if (!out) {
    SDL_FreeSurface(s);
    return false;
  }
  // Encoded in memory and written atomically: no half picture is left behind, and whatever sits at path (a pipe
  // that would block a plain open) is replaced instead of written into.
  std::string png;
  const ImageLib* img = image_lib();
  SDL_RWops* rw = img ? SDL_AllocRW() : nullptr;
  bool ok = rw != nullptr;
  if (ok) {
    rw->write = append_to_string;
    rw->seek = tell_string_stream;
    rw->close = close_string_stream;
    rw->hidden.unknown.data1 = &png;
    ok = img->SavePNG_RW(out, rw, 1) == 0 && atomic_write(path, png);
  }
  SDL_FreeSurface(out);
  SDL_FreeSurface(s);
  return ok;
}

}  // namespace

bool Gfx::save_screen(const std::string& path, int x, int y, int w, int h) {
  const SDL_Rect r = p_->device_rect(x, y, w, h);
  return save_png(p_->read_screen(r.x, r.y, r.w, r.h), path);
}

bool Gfx::save_screen_scaled(const std::string& path, int w, int h) {
  Impl& p = *p_;
  if (w <= 0 || h <= 0) return false;
  if (w == picture_width() && h == picture_height()) return save_png(p.read_screen(0, 0, w, h), path);
  // A phone's display is bigger than anything else the renderer makes at once: the picture is scaled from where it
  // is held rather than from a copy of it.
  SDL_Surface* s = p.held_picture();
  if (!s) s = p.read_screen(0, 0, picture_width(), picture_height());
  if (!s) return false;
  SDL_Surface* scaled = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (scaled) raster::stretch(scaled, s, SDL_Rect{0, 0, w, h});
  SDL_FreeSurface(s);
  return save_png(scaled, path);
}

int Gfx::Impl::new_snapshot_id() {
  int id = next_snapshot++;
  while (images.count(id)) id = next_snapshot++;  // never an image's id
  return id;
}

int Gfx::snapshot_image(int x, int y, int w, int h) {
  Impl& p = *p_;
  if (!p.screen_enabled) return -1;
  SnapshotSlot slot;
  const SDL_Rect want{x, y, w, h};
  if (p.raster && p.last_snapshot.changes == p.screen_changes && SDL_RectEquals(&want, &p.last_snapshot.rect)) {
    for (const auto& before : p.snapshots)
      if (before.id == p.last_snapshot.id) {
        slot = before;
        ++slot.surf->refcount;
        slot.shares_pixels = true;
        slot.id = p.new_snapshot_id();
        p.snapshots.push_back(slot);
        return slot.id;
      }
  }
  const SDL_Rect r = p.device_rect(x, y, w, h);
  p.make_room(size_t(std::max(0, r.w)) * size_t(std::max(0, r.h)) * 4);
  SDL_Surface* s = p.read_screen(r.x, r.y, r.w, r.h);
  if (!s) return -1;
  slot.w = s->w;
  slot.h = s->h;
  if (p.raster) {
    slot.surf = s;
  } else {
    slot.tex = SDL_CreateTextureFromSurface(p.renderer, s);
    SDL_FreeSurface(s);
    if (!slot.tex) return -1;
    SDL_SetTextureBlendMode(slot.tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(slot.tex, SDL_ScaleModeLinear);
  }
  slot.id = p.new_snapshot_id();
  p.snapshots.push_back(slot);
  p.last_snapshot = {p.screen_changes, want, slot.id};
  return slot.id;
}

void Gfx::snapshot_draw(int id, double x, double y, double alpha) {
  Impl& p = *p_;
  p.to_target(x, y);
  if (!p.ready) return;
  for (const auto& s : p.snapshots) {
    if (s.id != id) continue;
    if (p.raster) {
      p.emit_blit(s.surf, nullptr, int(std::lround(x)), int(std::lround(y)),
                  opacity8(alpha));
      return;
    }
    SDL_SetTextureColorMod(s.tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(s.tex, opacity8(alpha));
    SDL_FRect dst{float(x), float(y), float(s.w), float(s.h)};
    SDL_RenderCopyF(p.renderer, s.tex, nullptr, &dst);
    return;
  }
}

void Gfx::snapshot_free(int id) {
  Impl& p = *p_;
  for (size_t i = 0; i < p.snapshots.size(); ++i) {
    if (p.snapshots[i].id != id) continue;
    if (!p.snapshots[i].shares_pixels)  // a snapshot sharing its pixels now counts them
      for (auto& other : p.snapshots)
        if (other.shares_pixels && other.surf == p.snapshots[i].surf && other.surf) {
          other.shares_pixels = false;
          break;
        }
    free_slot(p.snapshots[i]);
    p.snapshots.erase(p.snapshots.begin() + long(i));
    return;
  }
}

bool Gfx::read_picture(std::vector<uint32_t>& out) {
  Impl& p = *p_;
  SDL_Surface* s = p.read_screen(0, 0, picture_width(), picture_height());
  if (!s) return false;
  const size_t w = size_t(s->w);
  out.resize(w * size_t(s->h));
  for (int y = 0; y < s->h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
    uint32_t* o = out.data() + size_t(y) * w;
    for (size_t x = 0; x < w; ++x) o[x] = row[x] & 0xFFFFFFu;
  }
  SDL_FreeSurface(s);
  return true;
}

bool Gfx::read_pixel(int x, int y, Colour& out) {
  Impl& p = *p_;
  if (x < 0 || y < 0 || x >= p.view_w || y >= p.view_h) return false;
  SDL_Surface* s = p.read_screen(int((x + 0.5) * p.pixel_scale), int((y + 0.5) * p.pixel_scale), 1, 1);
  if (!s) return false;
  Uint32 v = *static_cast<Uint32*>(s->pixels);
  SDL_FreeSurface(s);
  out = Colour{Uint8(v >> 16), Uint8(v >> 8), Uint8(v)};
  return true;
}

}  // namespace eng
