// Software pixel work: two colour channels per multiply, fully opaque and fully clear source pixels short-cut.
#include "engine/render/raster.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace eng::raster {

namespace {

// x / 255 rounded, for two 16-bit lanes at once (each lane at most 255 * 255).
inline uint32_t div255_lanes(uint32_t v) {
  v += 0x00800080u;
  return ((v + ((v >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

inline uint32_t mul255(uint32_t a, uint32_t b) {
  const uint32_t v = a * b + 128;
  return (v + (v >> 8)) >> 8;
}

// dst blended with the colour of s at alpha a (1..254); the alpha lane takes the source as fully opaque.
inline uint32_t blend(uint32_t d, uint32_t s, uint32_t a) {
  const uint32_t ia = 255 - a;
  const uint32_t rb = div255_lanes((s & 0x00FF00FFu) * a + (d & 0x00FF00FFu) * ia);
  const uint32_t ag = div255_lanes((((s >> 8) & 0xFFu) | 0x00FF0000u) * a + ((d >> 8) & 0x00FF00FFu) * ia);
  return rb | (ag << 8);
}

#if defined(__SSE2__)
// Four pixels at a time: each channel widened to 16 bits, blended by the same rule, rounded the same way.
inline __m128i div255_epi16(__m128i v) {
  v = _mm_add_epi16(v, _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
}

// a holds one alpha (0..255) per 32-bit lane; s's own alpha is ignored (taken as opaque).
inline __m128i blend4(__m128i d, __m128i s, __m128i a) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i k255 = _mm_set1_epi16(255);
  s = _mm_or_si128(s, _mm_set1_epi32(int(0xFF000000u)));
  const __m128i a16 = _mm_or_si128(a, _mm_slli_epi32(a, 16));
  const __m128i a_lo = _mm_unpacklo_epi32(a16, a16), a_hi = _mm_unpackhi_epi32(a16, a16);
  const __m128i lo = div255_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), a_lo),
                                                _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(k255, a_lo))));
  const __m128i hi = div255_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), a_hi),
                                                _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(k255, a_hi))));
  return _mm_packus_epi16(lo, hi);
}

// a * b / 255 rounded, per 32-bit lane (a, b at most 255).
inline __m128i mul255_epi32(__m128i a, __m128i b) {
  const __m128i v = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi32(128));
  return _mm_srli_epi32(_mm_add_epi32(v, _mm_srli_epi32(v, 8)), 8);
}
#endif

inline uint32_t* row(SDL_Surface* s, int y) {
  return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + ptrdiff_t(y) * s->pitch);
}
inline const uint32_t* row(const SDL_Surface* s, int y) {
  return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + ptrdiff_t(y) * s->pitch);
}

inline uint32_t pack(Colour c, uint8_t a) {
  return uint32_t(a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

// One run of a solid colour: a plain store when opaque, else the same blend for every pixel (no branch per pixel).
void span(uint32_t* d, int n, uint32_t colour, uint32_t a) {
  if (n <= 0 || a == 0) return;
  if (a == 255) {
    std::fill_n(d, n, colour | 0xFF000000u);
    return;
  }
  int i = 0;
#if defined(__SSE2__)
  const __m128i s4 = _mm_set1_epi32(int(colour)), a4 = _mm_set1_epi32(int(a));
  for (; i + 4 <= n; i += 4) {
    __m128i* p = reinterpret_cast<__m128i*>(d + i);
    _mm_storeu_si128(p, blend4(_mm_loadu_si128(p), s4, a4));
  }
#endif
  const uint32_t ia = 255 - a;
  const uint32_t rb_s = (colour & 0x00FF00FFu) * a, ag_s = (((colour >> 8) & 0xFFu) | 0x00FF0000u) * a;
  for (; i < n; ++i) {
    const uint32_t v = d[i];
    d[i] = div255_lanes(rb_s + (v & 0x00FF00FFu) * ia) | div255_lanes(ag_s + ((v >> 8) & 0x00FF00FFu) * ia) << 8;
  }
}

// Clips a part of src placed at (x, y) to both surfaces; false when nothing is left.
bool clip(const SDL_Surface* dst, const SDL_Surface* src, const SDL_Rect* part, int& x, int& y, SDL_Rect& r) {
  r = part ? *part : SDL_Rect{0, 0, src->w, src->h};
  // The part itself must lie inside src.
  if (r.x < 0) { x -= r.x; r.w += r.x; r.x = 0; }
  if (r.y < 0) { y -= r.y; r.h += r.y; r.y = 0; }
  r.w = std::min(r.w, src->w - r.x);
  r.h = std::min(r.h, src->h - r.y);
  const SDL_Rect& c = dst->clip_rect;
  if (x < c.x) { r.x += c.x - x; r.w -= c.x - x; x = c.x; }
  if (y < c.y) { r.y += c.y - y; r.h -= c.y - y; y = c.y; }
  r.w = std::min(r.w, c.x + c.w - x);
  r.h = std::min(r.h, c.y + c.h - y);
  return r.w > 0 && r.h > 0;
}

// First pixel whose centre is at or after v.
inline int first_centre(double v) { return int(std::ceil(v - 0.5)); }

// x of the edge at height y, always worked out from its upper end so that two triangles sharing it agree.
inline double edge_x(const float* a, const float* b, double y) {
  const bool a_first = a[1] < b[1] || (a[1] == b[1] && a[0] <= b[0]);
  const float* p = a_first ? a : b;
  const float* q = a_first ? b : a;
  if (q[1] == p[1]) return p[0];
  return p[0] + (double(q[0]) - p[0]) * ((y - p[1]) / (double(q[1]) - p[1]));
}

}  // namespace

// One row of a blit. Runs of fully opaque or fully clear pixels, the bulk of most images, cost a copy or nothing.
void blit_row(uint32_t* d, const uint32_t* s, int n, uint8_t opacity) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i amask = _mm_set1_epi32(int(0xFF000000u));
  const __m128i zero = _mm_setzero_si128();
  const __m128i op4 = _mm_set1_epi32(int(opacity));
  for (; i + 4 <= n; i += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i pa = _mm_and_si128(p, amask);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(pa, zero)) == 0xFFFF) continue;
    __m128i* q = reinterpret_cast<__m128i*>(d + i);
    if (opacity == 255 && _mm_movemask_epi8(_mm_cmpeq_epi32(pa, amask)) == 0xFFFF) {
      _mm_storeu_si128(q, p);
      continue;
    }
    __m128i a = _mm_srli_epi32(p, 24);
    if (opacity != 255) a = mul255_epi32(a, op4);
    _mm_storeu_si128(q, blend4(_mm_loadu_si128(q), p, a));
  }
#endif
  for (; i < n; ++i) {
    const uint32_t p = s[i];
    const uint32_t a = opacity == 255 ? p >> 24 : mul255(p >> 24, opacity);
    if (a == 255)
      d[i] = p;
    else if (a)
      d[i] = blend(d[i], p, a);
  }
}

void clear(SDL_Surface* dst, Colour c, uint8_t alpha) {
  if (!dst) return;
  const uint32_t v = pack(c, alpha);
  const SDL_Rect& r = dst->clip_rect;
  for (int y = r.y; y < r.y + r.h; ++y) std::fill_n(row(dst, y) + r.x, r.w, v);
}

void blit(SDL_Surface* dst, const SDL_Surface* src, const SDL_Rect* part, int x, int y, uint8_t opacity) {
  if (!dst || !src || opacity == 0) return;
  SDL_Rect r;
  if (!clip(dst, src, part, x, y, r)) return;
  for (int j = 0; j < r.h; ++j) blit_row(row(dst, y + j) + x, row(src, r.y + j) + r.x, r.w, opacity);
}

void copy(SDL_Surface* dst, const SDL_Surface* src, const SDL_Rect* part, int x, int y) {
  if (!dst || !src) return;
  SDL_Rect r;
  if (!clip(dst, src, part, x, y, r)) return;
  for (int j = 0; j < r.h; ++j) std::copy_n(row(src, r.y + j) + r.x, r.w, row(dst, y + j) + x);
}

void fill_rect(SDL_Surface* dst, double x1, double y1, double x2, double y2, Colour c, uint8_t alpha) {
  if (!dst || alpha == 0) return;
  const SDL_Rect& r = dst->clip_rect;
  const int i0 = std::max(r.x, first_centre(x1)), i1 = std::min(r.x + r.w, first_centre(x2));
  const int j0 = std::max(r.y, first_centre(y1)), j1 = std::min(r.y + r.h, first_centre(y2));
  const uint32_t v = pack(c, 0);
  for (int j = j0; j < j1; ++j) span(row(dst, j) + i0, i1 - i0, v, alpha);
}

void fill_triangle(SDL_Surface* dst, const float* xy, Colour c, uint8_t alpha) {
  if (!dst || alpha == 0) return;
  const float* v[3] = {xy, xy + 2, xy + 4};
  std::sort(v, v + 3, [](const float* a, const float* b) { return a[1] < b[1]; });
  const float* top = v[0];
  const float* mid = v[1];
  const float* bot = v[2];
  if (!(bot[1] > top[1])) return;  // flat or not a number
  const SDL_Rect& r = dst->clip_rect;
  const int j0 = std::max(r.y, first_centre(top[1])), j1 = std::min(r.y + r.h, first_centre(bot[1]));
  const uint32_t colour = pack(c, 0);
  for (int j = j0; j < j1; ++j) {
    const double yc = j + 0.5;
    const double xa = edge_x(top, bot, yc);
    const double xb = yc < mid[1] ? edge_x(top, mid, yc) : edge_x(mid, bot, yc);
    const int i0 = std::max(r.x, first_centre(std::min(xa, xb)));
    const int i1 = std::min(r.x + r.w, first_centre(std::max(xa, xb)));
    span(row(dst, j) + i0, i1 - i0, colour, alpha);
  }
}

void fill_fan(SDL_Surface* dst, const float* xy, int n, Colour c, uint8_t alpha) {
  if (!dst || !xy || n < 3 || alpha == 0) return;
  float t[6] = {xy[0], xy[1], 0, 0, 0, 0};
  for (int i = 1; i + 1 < n; ++i) {
    t[2] = xy[2 * i];
    t[3] = xy[2 * i + 1];
    t[4] = xy[2 * i + 2];
    t[5] = xy[2 * i + 3];
    fill_triangle(dst, t, c, alpha);
  }
}

void line(SDL_Surface* dst, float x1, float y1, float x2, float y2, Colour c, uint8_t alpha, bool skip_last) {
  if (!dst || alpha == 0 || !std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
    return;
  // Far-off ends are pulled in first, so the walk below stays short whatever the caller passes.
  const float lim = 1e6f;
  int ax = int(std::floor(std::clamp(x1, -lim, lim))), ay = int(std::floor(std::clamp(y1, -lim, lim)));
  const int bx = int(std::floor(std::clamp(x2, -lim, lim))), by = int(std::floor(std::clamp(y2, -lim, lim)));
  const int dx = std::abs(bx - ax), dy = -std::abs(by - ay);
  const int sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
  const uint32_t colour = pack(c, 0);
  const SDL_Rect& r = dst->clip_rect;
  int err = dx + dy;
  for (;;) {
    const bool last = ax == bx && ay == by;
    if (last && skip_last) break;
    if (ax >= r.x && ay >= r.y && ax < r.x + r.w && ay < r.y + r.h) span(row(dst, ay) + ax, 1, colour, alpha);
    if (last) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      ax += sx;
    }
    if (e2 <= dx) {
      err += dx;
      ay += sy;
    }
  }
}

void stretch(SDL_Surface* dst, const SDL_Surface* src, const SDL_Rect& out) {
  if (!dst || !src || dst->w <= 0 || dst->h <= 0 || src->w <= 0 || src->h <= 0) return;
  SDL_Rect r;
  const SDL_Rect whole{0, 0, dst->w, dst->h};
  if (!SDL_IntersectRect(&out, &whole, &r)) return;
  // Per output column: the left source column and the weight of its right neighbour, in 1/256ths.
  static thread_local std::vector<int> cols;
  cols.resize(size_t(2 * r.w));
  const double kx = double(src->w) / dst->w, ky = double(src->h) / dst->h;
  for (int i = 0; i < r.w; ++i) {
    const double u = std::clamp((r.x + i + 0.5) * kx - 0.5, 0.0, double(src->w - 1));
    const int x0 = std::min(int(u), src->w - 1);
    cols[2 * i] = x0;
    cols[2 * i + 1] = x0 + 1 < src->w ? int((u - x0) * 256) : 0;
  }
  for (int j = 0; j < r.h; ++j) {
    const double v = std::clamp((r.y + j + 0.5) * ky - 0.5, 0.0, double(src->h - 1));
    const int y0 = std::min(int(v), src->h - 1), y1 = std::min(y0 + 1, src->h - 1);
    const uint32_t fy = uint32_t((v - y0) * 256), iy = 256 - fy;
    const uint32_t* a = row(src, y0);
    const uint32_t* b = row(src, y1);
    uint32_t* d = row(dst, r.y + j) + r.x;
    for (int i = 0; i < r.w; ++i) {
      const int x0 = cols[2 * i], x1 = x0 + (cols[2 * i + 1] ? 1 : 0);
      const uint32_t fx = uint32_t(cols[2 * i + 1]), ix = 256 - fx;
      // Two channels per lane pair: each weighted sum stays under 2^16 before the shift.
      auto mix = [](uint32_t p, uint32_t q, uint32_t wp, uint32_t wq) {
        const uint32_t rb = (((p & 0x00FF00FFu) * wp + (q & 0x00FF00FFu) * wq) >> 8) & 0x00FF00FFu;
        const uint32_t g = (((p & 0x0000FF00u) * wp + (q & 0x0000FF00u) * wq) >> 8) & 0x0000FF00u;
        return rb | g;
      };
      const uint32_t top = mix(a[x0], a[x1], ix, fx), bottom = mix(b[x0], b[x1], ix, fx);
      d[i] = mix(top, bottom, iy, fy) | 0xFF000000u;
    }
  }
}

}  // namespace eng::raster
