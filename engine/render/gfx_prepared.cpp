// Software rendering: tinted, faded, scaled and turned draws prepared once into plain surfaces, kept in an LRU.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/gfx_impl.h"
#include "engine/render/raster.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace eng {

namespace {

constexpr double kPi = 3.14159265358979323846;

bool resample_vectors = true;

}  // namespace

void set_resample_vectors(bool on) { resample_vectors = on; }

uint64_t prepared_hash(const PreparedKey& k) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h *= 1099511628211ull;
  };
  mix(k.source);
  mix(k.version);
  mix(uint64_t(uint32_t(k.w)) << 32 | uint32_t(k.h));
  mix(uint64_t(uint32_t(k.angle_q)) << 8 | k.flip);
  mix(uint64_t(k.tint.r) << 24 | uint64_t(k.tint.g) << 16 | uint64_t(k.tint.b) << 8 | k.alpha);
  return h;
}

SDL_Surface* to_argb(SDL_Surface* src) {
  if (!src) return nullptr;
  if (src->format->format == SDL_PIXELFORMAT_ARGB8888) return src;
  // SVGs come rasterised as ABGR: red and blue swapped where they lie, rather than a second picture as large made
  // and the first freed, which would double what a raster costs at its peak.
  if (src->format->format == SDL_PIXELFORMAT_ABGR8888 && src->refcount == 1 && !(src->flags & SDL_PREALLOC) &&
      !SDL_MUSTLOCK(src) && !SDL_HasColorKey(src)) {
    SDL_Surface* out =
        SDL_CreateRGBSurfaceWithFormatFrom(src->pixels, src->w, src->h, 32, src->pitch, SDL_PIXELFORMAT_ARGB8888);
    if (out) {
      for (int y = 0; y < src->h; ++y) {
        Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(src->pixels) + y * src->pitch);
        for (int x = 0; x < src->w; ++x) {
          const Uint32 v = row[x];
          row[x] = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
        }
      }
      // The pixels change hands: the new surface frees them as the old one would have.
      out->flags = (out->flags & ~Uint32(SDL_PREALLOC)) | (src->flags & SDL_SIMD_ALIGNED);
      src->flags |= SDL_PREALLOC;
      SDL_FreeSurface(src);
      return out;
    }
  }
  SDL_Surface* out = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(src);
  return out;
}

namespace {

// The source's alpha-weighted bilinear sample at (sx, sy) in texel units (centres on whole numbers), tinted and
// faded. Weighting by alpha keeps transparent texels from lending their colour to an edge.
// Channels worked out in floats, each held to 0..255, as one ARGB pixel.
inline Uint32 argb(Uint32 a, Uint32 r, Uint32 g, Uint32 b) {
  return std::min<Uint32>(a, 255) << 24 | std::min<Uint32>(r, 255) << 16 | std::min<Uint32>(g, 255) << 8 |
         std::min<Uint32>(b, 255);
}

struct Sampler {
  const Uint8* base;
  int pitch, sw, sh;
  float tr, tg, tb, ta;
  mutable Uint32 last_in = 0, last_out = 0;  // a transparent texel stays transparent

  Uint32 texel(int x, int y) const {
    if (x < 0 || y < 0 || x >= sw || y >= sh) return 0;
    return reinterpret_cast<const Uint32*>(base + y * pitch)[x];
  }
  // One texel, tinted and faded: what a sample inside a flat area comes to.
  Uint32 one(Uint32 t) const {
    if (t == last_in) return last_out;
    last_in = t;
    const float a = float(t >> 24);
    if (a < 0.5f) return last_out = 0;
    const Uint32 oa = Uint32(a * ta + 0.5f);
    const Uint32 orr = Uint32(float((t >> 16) & 0xFF) * tr + 0.5f), og = Uint32(float((t >> 8) & 0xFF) * tg + 0.5f),
                 ob = Uint32(float(t & 0xFF) * tb + 0.5f);
    return last_out = argb(oa, orr, og, ob);
  }
  Uint32 at(float sx, float sy) const {
    if (sx <= -1 || sy <= -1 || sx >= sw || sy >= sh) return 0;
    const int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
    const Uint32 t[4] = {texel(x0, y0), texel(x0 + 1, y0), texel(x0, y0 + 1), texel(x0 + 1, y0 + 1)};
    return mix(t, sx - float(x0), sy - float(y0));
  }
  // Four neighbouring texels weighted by their distances (fx, fy) to the sample.
  Uint32 mix(const Uint32 t[4], float fx, float fy) const {
    // Most samples of a flat-style image fall inside one colour (or outside it): no blend to work out.
    if (t[0] == t[1] && t[0] == t[2] && t[0] == t[3]) return one(t[0]);
    const float wt[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    float A = 0, R = 0, G = 0, B = 0;
    for (int k = 0; k < 4; ++k) {
      const float wa = wt[k] * float(t[k] >> 24);
      A += wa;
      R += wa * float((t[k] >> 16) & 0xFF);
      G += wa * float((t[k] >> 8) & 0xFF);
      B += wa * float(t[k] & 0xFF);
    }
    if (A < 0.5f) return 0;
    const float inv = 1.0f / A;
    const Uint32 oa = Uint32(A * ta + 0.5f);
    const Uint32 orr = Uint32(R * inv * tr + 0.5f), og = Uint32(G * inv * tg + 0.5f), ob = Uint32(B * inv * tb + 0.5f);
    return argb(oa, orr, og, ob);
  }
};

#if defined(__SSE2__)
// Four samples of one row at once, each lane doing mix()'s float operations in mix()'s order (no fused
// multiply-add), so every pixel comes out exactly as the scalar path makes it.
inline __m128 channel(__m128i t, int shift) {
  return _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(t, shift), _mm_set1_epi32(0xFF)));
}

// Rounded as Uint32(x + 0.5f) does, then held to 255 and packed as ARGB (the values are never negative).
inline __m128i pack_argb(__m128 a, __m128 r, __m128 g, __m128 b) {
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128i ia = _mm_cvttps_epi32(_mm_add_ps(a, half)), ir = _mm_cvttps_epi32(_mm_add_ps(r, half));
  const __m128i ig = _mm_cvttps_epi32(_mm_add_ps(g, half)), ib = _mm_cvttps_epi32(_mm_add_ps(b, half));
  // Saturating packs hold each channel to 0..255, as argb()'s min() does: bytes b0..3 g0..3 r0..3 a0..3.
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(ib, ig), _mm_packs_epi32(ir, ia));
  const __m128i zero = _mm_setzero_si128();
  const __m128i bg = _mm_unpacklo_epi8(bytes, zero), ra = _mm_unpackhi_epi8(bytes, zero);
  const __m128i b32 = _mm_unpacklo_epi16(bg, zero), g32 = _mm_unpackhi_epi16(bg, zero);
  const __m128i r32 = _mm_unpacklo_epi16(ra, zero), a32 = _mm_unpackhi_epi16(ra, zero);
  return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(a32, 24), _mm_slli_epi32(r32, 16)),
                      _mm_or_si128(_mm_slli_epi32(g32, 8), b32));
}

// t00/t01: the texels left and right of each lane's sample on the row above it, t10/t11 on the row below; fx each
// lane's weight across, fy the row's weight down.
inline __m128i mix4(const Sampler& smp, __m128i t00, __m128i t01, __m128i t10, __m128i t11, __m128 fx, float fy) {
  const __m128 one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);
  const __m128 ta = _mm_set1_ps(smp.ta), tr = _mm_set1_ps(smp.tr), tg = _mm_set1_ps(smp.tg),
               tb = _mm_set1_ps(smp.tb);
  // Lanes inside one colour: one()'s formula on the texel itself.
  const __m128i same = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(t00, t01), _mm_cmpeq_epi32(t00, t10)),
                                     _mm_cmpeq_epi32(t00, t11));
  const __m128 a0 = channel(t00, 24);
  const __m128i flat = pack_argb(_mm_mul_ps(a0, ta), _mm_mul_ps(channel(t00, 16), tr),
                                 _mm_mul_ps(channel(t00, 8), tg), _mm_mul_ps(channel(t00, 0), tb));
  const __m128i flat_or_none = _mm_andnot_si128(_mm_castps_si128(_mm_cmplt_ps(a0, half)), flat);
  const __m128 omfx = _mm_sub_ps(one, fx), fyv = _mm_set1_ps(fy), omfy = _mm_set1_ps(1 - fy);
  const __m128 wt[4] = {_mm_mul_ps(omfx, omfy), _mm_mul_ps(fx, omfy), _mm_mul_ps(omfx, fyv), _mm_mul_ps(fx, fyv)};
  const __m128i t[4] = {t00, t01, t10, t11};
  __m128 A = _mm_setzero_ps(), R = A, G = A, B = A;
  for (int k = 0; k < 4; ++k) {
    const __m128 wa = _mm_mul_ps(wt[k], channel(t[k], 24));
    A = _mm_add_ps(A, wa);
    R = _mm_add_ps(R, _mm_mul_ps(wa, channel(t[k], 16)));
    G = _mm_add_ps(G, _mm_mul_ps(wa, channel(t[k], 8)));
    B = _mm_add_ps(B, _mm_mul_ps(wa, channel(t[k], 0)));
  }
  const __m128 clear = _mm_cmplt_ps(A, half);
  const __m128 inv = _mm_div_ps(one, _mm_or_ps(A, _mm_and_ps(clear, one)));  // no division by zero in cleared lanes
  const __m128i blended = pack_argb(_mm_mul_ps(A, ta), _mm_mul_ps(_mm_mul_ps(R, inv), tr),
                                    _mm_mul_ps(_mm_mul_ps(G, inv), tg), _mm_mul_ps(_mm_mul_ps(B, inv), tb));
  const __m128i mixed = _mm_andnot_si128(_mm_castps_si128(clear), blended);
  return _mm_or_si128(_mm_and_si128(same, flat_or_none), _mm_andnot_si128(same, mixed));
}
#endif

}  // namespace

namespace {

void turn_terms(double angle, double& c, double& s) {
  const double a = angle * kPi / 180;
  c = std::cos(a);
  s = std::sin(a);
  // Quarter turns stay exact, so an upright or sideways image keeps its pixels sharp.
  if (std::fabs(c) < 1e-9) c = 0;
  if (std::fabs(s) < 1e-9) s = 0;
}

}  // namespace

void turned_size(int w, int h, double angle, int& W, int& H) {
  double c, s;
  turn_terms(angle, c, s);
  W = std::max(1, int(std::ceil(std::fabs(c) * w + std::fabs(s) * h - 1e-6)));
  H = std::max(1, int(std::ceil(std::fabs(s) * w + std::fabs(c) * h - 1e-6)));
}

namespace {

// The rows of a resampled picture, one at a time: what prepare_surface writes into a surface of its own and
// resample_onto blends straight onto its target.
class Resampler {
 public:
  Resampler(SDL_Surface* src, int w, int h, double angle, bool flip_x, bool flip_y, Colour tint, uint8_t alpha,
            bool smooth)
      : smp_{static_cast<const Uint8*>(src->pixels), src->pitch, src->w, src->h, tint.r / 255.0f, tint.g / 255.0f,
             tint.b / 255.0f, alpha / 255.0f},
        w_(w), h_(h), angle_(angle), flip_x_(flip_x), flip_y_(flip_y), smooth_(smooth),
        kx_(double(src->w) / w), ky_(double(src->h) / h) {
    turn_terms(angle, c_, s_);
    turned_size(w, h, angle, W_, H_);
  }
  int width() const { return W_; }
  int height() const { return H_; }

  // Columns first..first+n of the turned box, worked out once for every row of an upright draw.
  void columns(int first, int n) {
    x_ = first;
    n_ = n;
    if (angle_ != 0) return;
    // Upright (the common case: growing buttons, fades, text): each column's source position is the same on
    // every row. Each column's two source columns (-1: outside) and weight are worked out once, as are each row's.
    cols_.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
      const double sx = snap(((flip_x_ ? W_ - 1 - (first + i) : first + i) + 0.5) * kx_ - 0.5);
      Col& c = cols_[size_t(i)];
      c.out = sx <= -1 || sx >= smp_.sw;
      const int x0 = c.out ? 0 : int(std::floor(sx));
      c.x0 = x0 >= 0 ? x0 : -1;
      c.x1 = x0 + 1 < smp_.sw ? x0 + 1 : -1;
      c.fx = float(sx - x0);
    }
    // The columns, in the middle of the row, whose two source texels both lie inside the image: one run, as the
    // source position moves one way across the row.
    inner_first_ = 0;
    while (inner_first_ < n && !inside(cols_[size_t(inner_first_)])) ++inner_first_;
    inner_end_ = inner_first_;
    while (inner_end_ < n && inside(cols_[size_t(inner_end_)])) ++inner_end_;
  }

  // Row y of the turned box, over the columns set, into row.
  void row(int y, Uint32* row) const {
    if (angle_ == 0) {
      upright_row(y, row);
      return;
    }
    const double yp = y + 0.5 - H_ / 2.0;
    for (int i = 0; i < n_; ++i) {
      const double xp = x_ + i + 0.5 - W_ / 2.0;
      // Screen offset back to the unturned image: the inverse of a counterclockwise turn with y pointing down.
      double u = xp * c_ - yp * s_, v = xp * s_ + yp * c_;
      if (flip_x_) u = -u;
      if (flip_y_) v = -v;
      row[i] = smp_.at(float(snap((u + w_ / 2.0) * kx_ - 0.5)), float(snap((v + h_ / 2.0) * ky_ - 0.5)));
    }
  }

 private:
  struct Col {
    int x0, x1;
    float fx;
    bool out;
  };
  static bool inside(const Col& c) { return !c.out && c.x0 >= 0 && c.x1 == c.x0 + 1; }

  // Rounding a sample's position to a texel centre leaves the blend weights at 0: the nearest texel alone.
  double snap(double v) const { return smooth_ ? v : std::floor(v + 0.5); }

  void upright_row(int y, Uint32* row) const {
    const double sy = snap(((flip_y_ ? H_ - 1 - y : y) + 0.5) * ky_ - 0.5);
    if (sy <= -1 || sy >= smp_.sh) {
      std::fill_n(row, n_, 0u);
      return;
    }
    const int y0 = int(std::floor(sy));
    const float fy = float(sy - y0);
    const Uint32* r0 = y0 >= 0 ? reinterpret_cast<const Uint32*>(smp_.base + y0 * smp_.pitch) : nullptr;
    const Uint32* r1 = y0 + 1 < smp_.sh ? reinterpret_cast<const Uint32*>(smp_.base + (y0 + 1) * smp_.pitch) : nullptr;
    int i = 0;
#if defined(__SSE2__)
    // Rows with both source rows inside the image, over the run of columns whose two texels both are: the
    // edges, where a texel is missing, stay on the scalar path below, so the vector loop checks none.
    if (resample_vectors && r0 && r1) {
      for (; i < inner_first_ && i < n_; ++i) row[i] = scalar_at(i, r0, r1, fy);
      const int end = std::min(n_, inner_end_);
      for (; i + 4 <= end; i += 4) {
        const Col* c = &cols_[size_t(i)];
        // Enlarged, four samples often fall between the same few texels: when those are one colour, the run is
        // flat, told from two loads instead of sixteen.
        const int lo = std::min(c[0].x0, c[3].x0), span = std::max(c[0].x0, c[3].x0) + 2 - lo;
        if (span <= 4 && lo + 4 <= smp_.sw) {
          const __m128i first = _mm_set1_epi32(int(r0[lo]));
          const __m128i above = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + lo));
          const __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + lo));
          const __m128i eq = _mm_and_si128(_mm_cmpeq_epi32(above, first), _mm_cmpeq_epi32(below, first));
          const int needed = (1 << (4 * span)) - 1;
          if ((_mm_movemask_epi8(eq) & needed) == needed) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_set1_epi32(int(smp_.one(r0[lo]))));
            continue;
          }
        }
        const Uint32* p0[4] = {r0 + c[0].x0, r0 + c[1].x0, r0 + c[2].x0, r0 + c[3].x0};
        const Uint32* p1[4] = {r1 + c[0].x0, r1 + c[1].x0, r1 + c[2].x0, r1 + c[3].x0};
        const __m128i t00 = _mm_setr_epi32(int(p0[0][0]), int(p0[1][0]), int(p0[2][0]), int(p0[3][0]));
        const __m128i t01 = _mm_setr_epi32(int(p0[0][1]), int(p0[1][1]), int(p0[2][1]), int(p0[3][1]));
        const __m128i t10 = _mm_setr_epi32(int(p1[0][0]), int(p1[1][0]), int(p1[2][0]), int(p1[3][0]));
        const __m128i t11 = _mm_setr_epi32(int(p1[0][1]), int(p1[1][1]), int(p1[2][1]), int(p1[3][1]));
        const __m128 fx = _mm_setr_ps(c[0].fx, c[1].fx, c[2].fx, c[3].fx);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), mix4(smp_, t00, t01, t10, t11, fx, fy));
      }
    }
#endif
    for (; i < n_; ++i) row[i] = scalar_at(i, r0, r1, fy);
  }

  Uint32 scalar_at(int i, const Uint32* r0, const Uint32* r1, float fy) const {
    const Col& c = cols_[size_t(i)];
    if (c.out) return 0;
    const Uint32 t[4] = {r0 && c.x0 >= 0 ? r0[c.x0] : 0u, r0 && c.x1 >= 0 ? r0[c.x1] : 0u,
                         r1 && c.x0 >= 0 ? r1[c.x0] : 0u, r1 && c.x1 >= 0 ? r1[c.x1] : 0u};
    return smp_.mix(t, c.fx, fy);
  }

  Sampler smp_;
  int w_, h_;
  double angle_;
  bool flip_x_, flip_y_, smooth_;
  double kx_, ky_;
  double c_ = 1, s_ = 0;
  int W_ = 0, H_ = 0;
  int x_ = 0, n_ = 0;
  int inner_first_ = 0, inner_end_ = 0;
  // Kept between calls so that a steady stream of draws allocates nothing.
  static thread_local std::vector<Col> cols_;
};

thread_local std::vector<Resampler::Col> Resampler::cols_;

}  // namespace

SDL_Surface* prepare_surface(SDL_Surface* src, int w, int h, double angle, bool flip_x, bool flip_y, Colour tint,
                             uint8_t alpha, const SDL_Rect* part, bool smooth) {
  if (!src || w <= 0 || h <= 0 || src->w <= 0 || src->h <= 0) return nullptr;
  int W, H;
  turned_size(w, h, angle, W, H);
  SDL_Rect r{0, 0, W, H};
  if (part) {
    const SDL_Rect whole = r;
    if (!SDL_IntersectRect(part, &whole, &r)) return nullptr;
  }
  const bool plain = angle == 0 && !flip_x && !flip_y && w == src->w && h == src->h && alpha == 255 &&
                     tint == c_white && !part;
  if (plain) return SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0);  // nothing to resample
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, r.w, r.h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!out) return nullptr;
  if (SDL_MUSTLOCK(src)) SDL_LockSurface(src);
  Resampler rs(src, w, h, angle, flip_x, flip_y, tint, alpha, smooth);
  rs.columns(r.x, r.w);
  for (int j = 0; j < r.h; ++j)
    rs.row(r.y + j, reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + j * out->pitch));
  if (SDL_MUSTLOCK(src)) SDL_UnlockSurface(src);
  return out;
}

void resample_onto(SDL_Surface* dst, SDL_Surface* src, int w, int h, double angle, bool flip_x, bool flip_y,
                   Colour tint, uint8_t alpha, const SDL_Rect& part, int x, int y, bool smooth) {
  if (!dst || !src || w <= 0 || h <= 0 || src->w <= 0 || src->h <= 0 || part.w <= 0 || part.h <= 0) return;
  if (SDL_MUSTLOCK(src)) SDL_LockSurface(src);
  Resampler rs(src, w, h, angle, flip_x, flip_y, tint, alpha, smooth);
  rs.columns(part.x, part.w);
  // One row at a time through a buffer that stays in the cache, rather than a picture of the whole part first.
  static thread_local std::vector<Uint32> line;
  line.resize(size_t(part.w));
  for (int j = 0; j < part.h; ++j) {
    rs.row(part.y + j, line.data());
    raster::blit_row(reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + (y + j) * dst->pitch) + x,
                     line.data(), part.w);
  }
  if (SDL_MUSTLOCK(src)) SDL_UnlockSurface(src);
}

// ---- PreparedCache ----

PreparedCache::PreparedCache(size_t max_entries)
    : entries_(max_entries), map_(max_entries), order_(max_entries) {
  free_.reserve(max_entries);
  for (size_t i = max_entries; i-- > 0;) free_.push_back(int(i));
}

PreparedCache::~PreparedCache() { clear(); }

void PreparedCache::release(int i) {
  PreparedEntry& e = entries_[i];
  if (e.surf) SDL_FreeSurface(e.surf);
  e.surf = nullptr;
  bytes_ -= size_t(e.w) * size_t(e.h) * 4;
  order_.unlink(i);
  map_.erase(e.hash);
  free_.push_back(i);
}

PreparedEntry* PreparedCache::find(const PreparedKey& k, uint64_t hash) {
  const int found = map_.find(hash);
  if (found < 0 || !(entries_[found].key == k)) return nullptr;
  order_.touch(found);
  return &entries_[found];
}

PreparedEntry* PreparedCache::insert(const PreparedKey& k, uint64_t hash, SDL_Surface* surf) {
  if (entries_.empty() || !surf) {
    if (surf) SDL_FreeSurface(surf);
    return nullptr;
  }
  const int w = surf->w, h = surf->h;
  if (const int found = map_.find(hash); found >= 0) release(found);
  if (free_.empty()) release(order_.oldest());
  int i = free_.back();
  free_.pop_back();
  PreparedEntry& e = entries_[i];
  e.key = k;
  e.hash = hash;
  e.surf = surf;
  e.w = w;
  e.h = h;
  bytes_ += size_t(w) * size_t(h) * 4;
  map_.insert(hash, i);
  order_.push_front(i);
  return &e;
}

void PreparedCache::clear() {
  while (order_.oldest() >= 0) release(order_.oldest());
}

PreparedEntry* Gfx::Impl::prepared_copy(const PreparedKey& k, SDL_Surface* src, double angle) {
  const uint64_t h = prepared_hash(k);
  PreparedEntry* e = prepared.find(k, h);
  if (!e) {
    int W, H;
    turned_size(k.w, k.h, angle, W, H);
    make_room(size_t(W) * size_t(H) * 4);
    SDL_Surface* s =
        prepare_surface(src, k.w, k.h, angle, k.flip & 1, k.flip & 2, k.tint, k.alpha, nullptr, smooth_for(k));
    if (!s) return nullptr;
    e = prepared.insert(k, h, s);
  }
  if (e) e->last_use = use();
  return e;
}

}  // namespace eng
