// Software rendering: tinted, faded, scaled and turned draws prepared once into plain surfaces, kept in an LRU.
#include <algorithm>
#include <cmath>

#include "engine/gfx_impl.h"

namespace eng {

namespace {

// Bakes size, turn, flip, tint and fade into ARGB surfaces and keeps them for reuse. prepared_copy
// hashes the key and asks the cache, and on a miss renders the surface and inserts it. The cache
// owns its surfaces in a fixed array of entries, linked by index from most to least recently used,
// with a map from hash to index and a stack of free indices. Both the entry count and the pixel
// total drive eviction, so an entry handed out may be gone after a later insert.
constexpr double kPi = 3.14159265358979323846;

}  // namespace

uint64_t prepared_hash(const PreparedKey& k) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h *= 1099511628211ull;
  };
  mix(k.source);
  mix(k.version);
  // The casts to uint32_t keep a negative value's sign bits from spreading over the field packed
  // beside it.
  mix(uint64_t(uint32_t(k.w)) << 32 | uint32_t(k.h));
  mix(uint64_t(uint32_t(k.angle_q)) << 8 | k.flip);
  mix(uint64_t(k.tint.r) << 24 | uint64_t(k.tint.g) << 16 | uint64_t(k.tint.b) << 8 | k.alpha);
  return h;
}

// Consumes src: it is either returned as it is or freed after conversion, even a failed one, so
// callers go on with the result alone.
SDL_Surface* to_argb(SDL_Surface* src) {
  if (!src) return nullptr;
  if (src->format->format == SDL_PIXELFORMAT_ARGB8888) return src;
  SDL_Surface* out = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(src);
  return out;
}

// Walks the output pixels and samples the source backwards, which leaves no holes when turned. The
// source is read as 32-bit ARGB and stays the caller's; the result is a new surface for the caller
// to free.
SDL_Surface* prepare_surface(SDL_Surface* src, int w, int h, double angle, bool flip_x, bool flip_y, Colour tint,
                             uint8_t alpha) {
  if (!src || w <= 0 || h <= 0 || src->w <= 0 || src->h <= 0) return nullptr;
  const double a = angle * kPi / 180;
  double c = std::cos(a), s = std::sin(a);
  // Quarter turns stay exact, so an upright or sideways image keeps its pixels sharp.
  if (std::fabs(c) < 1e-9) c = 0;
  if (std::fabs(s) < 1e-9) s = 0;
  // The box that encloses the turned image: 100 by 50 at 90 degrees gives 50 by 100. The small
  // subtraction stops rounding noise from adding an empty row or column.
  const int W = std::max(1, int(std::ceil(std::fabs(c) * w + std::fabs(s) * h - 1e-6)));
  const int H = std::max(1, int(std::ceil(std::fabs(s) * w + std::fabs(c) * h - 1e-6)));
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!out) return nullptr;
  if (SDL_MUSTLOCK(src)) SDL_LockSurface(src);

  const int sw = src->w, sh = src->h;
  const double kx = double(sw) / w, ky = double(sh) / h;
  const Uint8* base = static_cast<const Uint8*>(src->pixels);
  const int pitch = src->pitch;
  auto texel = [&](int x, int y) -> Uint32 {
    // Outside the source counts as transparent, which gives the borders a soft edge.
    if (x < 0 || y < 0 || x >= sw || y >= sh) return 0;
    return reinterpret_cast<const Uint32*>(base + y * pitch)[x];
  };
  const float tr = tint.r / 255.0f, tg = tint.g / 255.0f, tb = tint.b / 255.0f, ta = alpha / 255.0f;

  for (int j = 0; j < H; ++j) {
    Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + j * out->pitch);
    const double yp = j + 0.5 - H / 2.0;
    for (int i = 0; i < W; ++i) {
      const double xp = i + 0.5 - W / 2.0;
      // Screen offset back to the unturned image: the inverse of a counterclockwise turn with y pointing down.
      double u = xp * c - yp * s, v = xp * s + yp * c;
      if (flip_x) u = -u;
      if (flip_y) v = -v;
      // Pixel centres map to pixel centres: with 20 texels drawn 10 wide, unturned, output pixel 0
      // has u = -4.5 and lands at 0.5, halfway between texels 0 and 1.
      const double sx = (u + w / 2.0) * kx - 0.5, sy = (v + h / 2.0) * ky - 0.5;
      if (sx <= -1 || sy <= -1 || sx >= sw || sy >= sh) {
        row[i] = 0;
        continue;
      }
      const int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
      const float fx = float(sx - x0), fy = float(sy - y0);
      const Uint32 t[4] = {texel(x0, y0), texel(x0 + 1, y0), texel(x0, y0 + 1), texel(x0 + 1, y0 + 1)};
      const float wt[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
      // Weighted by alpha, so transparent texels lend no colour to the edge.
      float A = 0, R = 0, G = 0, B = 0;
      for (int k = 0; k < 4; ++k) {
        const float wa = wt[k] * float(t[k] >> 24);
        A += wa;
        R += wa * float((t[k] >> 16) & 0xFF);
        G += wa * float((t[k] >> 8) & 0xFF);
        B += wa * float(t[k] & 0xFF);
      }
      // Such a pixel would round to zero alpha, and leaving here also keeps the divisions by A
      // below away from zero.
      if (A < 0.5f) {
        row[i] = 0;
        continue;
      }
      const Uint32 oa = Uint32(std::lround(A * ta));
      // Dividing by A undoes the alpha weighting: an opaque red texel at weight 0.5 beside
      // transparent ones gives A = 127.5 but still red 255.
      const Uint32 orr = Uint32(std::lround(R / A * tr)), og = Uint32(std::lround(G / A * tg)),
                   ob = Uint32(std::lround(B / A * tb));
      row[i] = oa << 24 | orr << 16 | og << 8 | ob;
    }
  }
  if (SDL_MUSTLOCK(src)) SDL_UnlockSurface(src);
  return out;
}

// ---- PreparedCache ----

PreparedCache::PreparedCache(size_t max_entries, size_t max_pixels) : entries_(max_entries), max_pixels_(max_pixels) {
  map_.reserve(max_entries);
  free_.reserve(max_entries);
  // Filled from the highest index down, so slot 0 is taken first.
  for (size_t i = max_entries; i-- > 0;) free_.push_back(int(i));
}

PreparedCache::~PreparedCache() { clear(); }

void PreparedCache::unlink(int i) {
  PreparedEntry& e = entries_[i];
  if (e.prev >= 0) entries_[e.prev].next = e.next; else head_ = e.next;
  if (e.next >= 0) entries_[e.next].prev = e.prev; else tail_ = e.prev;
  e.prev = e.next = -1;
}

void PreparedCache::push_front(int i) {
  PreparedEntry& e = entries_[i];
  e.prev = -1;
  e.next = head_;
  if (head_ >= 0) entries_[head_].prev = i;
  head_ = i;
  if (tail_ < 0) tail_ = i;
}

// Reads the size and hash still stored in the entry, so it must run before the slot is
// overwritten.
void PreparedCache::release(int i) {
  PreparedEntry& e = entries_[i];
  if (e.surf) SDL_FreeSurface(e.surf);
  e.surf = nullptr;
  pixels_ -= size_t(e.w) * size_t(e.h);
  unlink(i);
  map_.erase(e.hash);
  free_.push_back(i);
}

// The map knows only hashes, so the full key is compared too, and a collision counts as a miss. A
// hit moves to the front, away from eviction.
PreparedEntry* PreparedCache::find(const PreparedKey& k, uint64_t hash) {
  auto it = map_.find(hash);
  if (it == map_.end() || !(entries_[it->second].key == k)) return nullptr;
  if (head_ != it->second) {
    unlink(it->second);
    push_front(it->second);
  }
  return &entries_[it->second];
}

// Takes ownership of surf, freeing it when there are no slots to hold it.
PreparedEntry* PreparedCache::insert(const PreparedKey& k, uint64_t hash, SDL_Surface* surf) {
  if (entries_.empty() || !surf) {
    if (surf) SDL_FreeSurface(surf);
    return nullptr;
  }
  const int w = surf->w, h = surf->h;
  auto it = map_.find(hash);
  // An entry with the same hash goes first, because emplace would not replace its map record.
  if (it != map_.end()) release(it->second);
  // Eviction runs from the tail until a slot is free and the pixels fit: with a limit of 1000 and
  // 900 held, a 200-pixel surface needs the total down to 800. One larger than the limit empties
  // the cache and is still stored.
  const size_t px = size_t(w) * size_t(h);
  while (tail_ >= 0 && (free_.empty() || pixels_ + px > max_pixels_)) release(tail_);
  int i = free_.back();
  free_.pop_back();
  PreparedEntry& e = entries_[i];
  e.key = k;
  e.hash = hash;
  e.surf = surf;
  e.w = w;
  e.h = h;
  pixels_ += px;
  map_.emplace(hash, i);
  push_front(i);
  return &e;
}

void PreparedCache::clear() {
  while (tail_ >= 0) release(tail_);
}

// A hit looks at neither src nor angle, so the key must already stand for both.
PreparedEntry* Gfx::Impl::prepared_copy(const PreparedKey& k, SDL_Surface* src, double angle) {
  const uint64_t h = prepared_hash(k);
  if (PreparedEntry* e = prepared.find(k, h)) return e;
  SDL_Surface* s = prepare_surface(src, k.w, k.h, angle, k.flip & 1, k.flip & 2, k.tint, k.alpha);
  if (!s) return nullptr;
  return prepared.insert(k, h, s);
}

}  // namespace eng
