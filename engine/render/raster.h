// Pixel work of the software path: blending, fills, triangles and lines straight into ARGB8888 surfaces.
#pragma once
#include <SDL.h>

#include <cstdint>

#include "engine/core/types.h"

namespace eng::raster {

// Every call blends by SDL's BLEND rule, so a picture looks the same as through an SDL renderer:
//   rgb = src * a + dst * (1 - a),  alpha = a + dst_alpha * (1 - a),
// where a is the source pixel's alpha times the opacity. Surfaces must be ARGB8888 without RLE. Only pixels inside the
// target's clip rectangle (SDL_SetClipRect) are touched.

// Every pixel set to the colour at the alpha, no blending (a canvas cleared to transparent, the frame's ground).
void clear(SDL_Surface* dst, Colour c, uint8_t alpha);

// The part of src (nullptr: all of it) placed with its top-left corner at (x, y).
void blit(SDL_Surface* dst, const SDL_Surface* src, const SDL_Rect* part, int x, int y, uint8_t opacity = 255);

// n pixels of s blended over d (one row of a blit; no clipping).
void blit_row(uint32_t* d, const uint32_t* s, int n, uint8_t opacity = 255);

// The part of src written over dst unblended (pixels replaced).
void copy(SDL_Surface* dst, const SDL_Surface* src, const SDL_Rect* part, int x, int y);

// The pixels whose centres lie in [x1, x2) x [y1, y2).
void fill_rect(SDL_Surface* dst, double x1, double y1, double x2, double y2, Colour c, uint8_t alpha);

// The pixels whose centres lie inside the triangle (xy: three points). A pixel centre on an edge shared by two
// triangles belongs to exactly one of them, so a fan or a mesh blends every pixel once.
void fill_triangle(SDL_Surface* dst, const float* xy, Colour c, uint8_t alpha);

// Triangles (hub, p[i], p[i + 1]) for n points, the first being the hub.
void fill_fan(SDL_Surface* dst, const float* xy, int n, Colour c, uint8_t alpha);

// A one-pixel line between the pixels holding the two points; the last pixel is left out when skip_last is set, so
// joined segments blend their shared pixel once.
void line(SDL_Surface* dst, float x1, float y1, float x2, float y2, Colour c, uint8_t alpha, bool skip_last = false);

// The pixels of dst inside `out` resampled bilinearly from the whole of src stretched over the whole of dst. Any
// part of dst can be refreshed alone and still meets its neighbours without a seam. The result is opaque.
void stretch(SDL_Surface* dst, const SDL_Surface* src, const SDL_Rect& out);

}  // namespace eng::raster
