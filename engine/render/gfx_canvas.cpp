// Off-screen canvases (which can be lost), snapshots of the picture, and reading the picture back (PNG, pixels).
#include <algorithm>
#include <cmath>

#include "engine/render/gfx_impl.h"
#include "engine/render/raster.h"
#include "engine/render/renderer.h"
#include "engine/storage/storage.h"

namespace eng {

namespace {

constexpr size_t kPoolMax = 8;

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
  if (!p.r->make_canvas(slot)) return -1;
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
  p.r->clear_target(c, opacity8(alpha));
}

void Gfx::canvas_draw(int id, double x, double y, double xscale, double yscale, double angle, double alpha) {
  Impl& p = *p_;
  p.to_target(x, y);
  if (!p.ready || xscale == 0 || yscale == 0) return;
  for (auto& c : p.canvases) {
    if (c.id != id) continue;
    c.last_use = p.use();
    p.r->draw_canvas(c, x, y, xscale, yscale, angle, alpha);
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
    p.r->draw_canvas_part(c, part, x + part.x - left, y + part.y - top);
    return;
  }
}

void Gfx::lose_canvases() { p_->free_canvases(); }

SDL_Rect Gfx::Impl::device_rect(int x, int y, int w, int h) const {
  const int x0 = dev(x), y0 = dev(y);
  return SDL_Rect{x0, y0, dev(x + w) - x0, dev(y + h) - y0};
}

SDL_Surface* Gfx::Impl::held_picture() { return r ? r->held_picture() : nullptr; }

SDL_Surface* Gfx::Impl::read_screen(int x, int y, int w, int h) { return r ? r->read_screen(x, y, w, h) : nullptr; }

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
  if (p.r && p.last_snapshot.changes == p.screen_changes && SDL_RectEquals(&want, &p.last_snapshot.rect)) {
    for (const auto& before : p.snapshots)
      if (before.id == p.last_snapshot.id && p.r->share_snapshot(slot, before)) {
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
  if (!p.r->hold_snapshot(slot, s)) return -1;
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
    p.r->draw_snapshot(s, x, y, opacity8(alpha));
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
