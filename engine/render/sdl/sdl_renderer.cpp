// The SDL renderer's set-up, frame and draws: images, texts, canvases and snapshots as textures.
#include "engine/render/sdl/sdl_renderer.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// Draws through SDL's render API by keeping every picture source as a texture of one SDL_Renderer.
// start makes the renderer and the screen texture; each frame then runs from begin_frame, which
// binds and clears the target, through the draws to end_frame, which copies the screen texture
// into the window and presents it. Draws go to whatever target was bound last, so code that binds
// another one relies on apply_target to return to the chosen canvas, the screen texture or the
// window. Blend mode, scale mode and colour and alpha modulation stay on a texture or renderer
// between calls, so draws set what they depend on.
SDL_Texture* to_texture(SDL_Renderer* r, SDL_Surface* s) {
  if (!s) return nullptr;
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
  SDL_FreeSurface(s);
  if (!t) return nullptr;
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  return t;
}

// Leaves t bound as the render target: the caller has to bind the next one, through apply_target,
// before drawing elsewhere.
void clear_texture(SDL_Renderer* r, SDL_Texture* t) {
  SDL_SetRenderTarget(r, t);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
  SDL_RenderClear(r);
}

}  // namespace

SdlRenderer::~SdlRenderer() { close(); }

// SDL_DestroyRenderer frees the textures made from it, so the screen texture has to go first. Both
// pointers are nulled, which lets a derived destructor call this before the base destructor calls
// it again.
void SdlRenderer::close() {
  if (screen_) SDL_DestroyTexture(screen_);
  screen_ = nullptr;
  if (renderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
}

// Both tries ask for SDL_RENDERER_TARGETTEXTURE, since the screen and the canvases are textures
// drawn into. gpu_ only settles which kind is tried first.
SDL_Renderer* SdlRenderer::open() {
  const Uint32 first = gpu_ ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE;
  const Uint32 second = gpu_ ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED;
  SDL_Renderer* r = SDL_CreateRenderer(p_.window, -1, first | SDL_RENDERER_TARGETTEXTURE);
  if (!r) r = SDL_CreateRenderer(p_.window, -1, second | SDL_RENDERER_TARGETTEXTURE);
  return r;
}

bool SdlRenderer::start() {
  // Room for the indices of 1024 triangles, so that usual fans do not allocate while drawing.
  indices_.reserve(3 * 1024);
  renderer_ = open();
  if (!renderer_) return false;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  if (!make_screen()) return false;
  p_.target_canvas = -1;
  apply_target();
  // A new target texture has undefined contents, so the first picture is cleared to opaque black.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  return true;
}

// On failure screen_ is left null, and screen_target then falls back to the window. The new
// texture is not bound here: apply_target has to run before anything is drawn into it.
bool SdlRenderer::make_screen() {
  if (screen_) SDL_DestroyTexture(screen_);
  screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, p_.pic_w(), p_.pic_h());
  if (!screen_) return false;
  SDL_SetTextureBlendMode(screen_, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(screen_, SDL_ScaleModeLinear);
  return true;
}

// Binds the targeted canvas, else the screen texture, else the window (a null target).
void SdlRenderer::apply_target() {
  if (!renderer_) return;
  SDL_Texture* t = nullptr;
  if (p_.target_canvas >= 0) {
    for (auto& c : p_.canvases)
      if (c.id == p_.target_canvas) t = c.tex;
    // The id names no canvas with a texture: the target is reset, so later draws and raster_need
    // agree that no canvas is targeted.
    if (!t) p_.target_canvas = -1;
  }
  if (!t) t = screen_target();
  SDL_SetRenderTarget(renderer_, t);
  if (!t) {
    // Straight to the window: the picture's pixels are scaled to it as the screen canvas would be.
    SDL_RenderSetScale(renderer_, float(p_.win_w) / p_.pic_w(), float(p_.win_h) / p_.pic_h());
  }
}

void SdlRenderer::set_vsync(bool on) { SDL_RenderSetVSync(renderer_, on ? 1 : 0); }

void SdlRenderer::begin_frame(Colour c) {
  // A screen texture that could not be made earlier is tried again. If it fails once more, the
  // frame is drawn straight to the window and end_frame only presents it.
  if (!screen_) make_screen();
  frame_bg_ = c;
  apply_target();
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
  SDL_RenderClear(renderer_);
}

void SdlRenderer::end_frame() {
  if (p_.screen_enabled && screen_) {
    SDL_SetRenderTarget(renderer_, nullptr);
    // apply_target may have left a scale on the window; the box below is in output pixels and
    // would be scaled a second time.
    SDL_RenderSetScale(renderer_, 1, 1);
    // The whole output is cleared, so whatever the box leaves uncovered shows the frame's
    // background colour.
    SDL_SetRenderDrawColor(renderer_, frame_bg_.r, frame_bg_.g, frame_bg_.b, 255);
    SDL_RenderClear(renderer_);
    SDL_SetTextureColorMod(screen_, 255, 255, 255);
    SDL_SetTextureAlphaMod(screen_, 255);
    // The picture replaces what is under it: blending would let the background through wherever
    // the screen texture is not opaque.
    SDL_SetTextureBlendMode(screen_, SDL_BLENDMODE_NONE);
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    const PixelRect box = letterbox(out_w, out_h, p_.view_w, p_.view_h);
    const SDL_Rect dst{box.x, box.y, box.w, box.h};
    SDL_RenderCopy(renderer_, screen_, nullptr, &dst);
    SDL_SetTextureBlendMode(screen_, SDL_BLENDMODE_BLEND);
  }
  SDL_RenderPresent(renderer_);
}

// ---- shapes ----

SDL_Color SdlRenderer::shape_colour() {
  const SDL_Color c = p_.vertex_colour();
  SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  return c;
}

// Splits the polygon into triangles that share vertex 0: 5 vertices give (0,1,2), (0,2,3),
// (0,3,4), 9 indices. The shape has to be convex, or at least wholly visible from vertex 0.
void SdlRenderer::fill_fan() {
  auto& verts = p_.verts;
  const int n = int(verts.size());
  if (n < 3) return;
  // Called for the blend mode only: SDL_RenderGeometry takes the colours from the vertices
  // themselves.
  shape_colour();
  if (p_.pixel_scale != 1)
    for (auto& v : verts) {
      // Scaled in place, so p_.verts holds picture pixels afterwards and must be filled anew for
      // the next fan.
      v.position.x *= float(p_.pixel_scale);
      v.position.y *= float(p_.pixel_scale);
    }
  indices_.clear();
  for (int i = 1; i + 1 < n; ++i) {
    indices_.push_back(0);
    indices_.push_back(i);
    indices_.push_back(i + 1);
  }
  SDL_RenderGeometry(renderer_, nullptr, verts.data(), n, indices_.data(), int(indices_.size()));
}

// xy holds n points as x, y pairs, 2n floats, joined by n - 1 segments; a closed shape has to
// repeat its first point.
void SdlRenderer::lines(const float* xy, int n) {
  if (n < 2) return;
  SDL_Color c = shape_colour();
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  if (p_.pixel_scale == 1) {
    // SDL_FPoint is two floats, x then y, so the array can be passed without a copy.
    SDL_RenderDrawLinesF(renderer_, reinterpret_cast<const SDL_FPoint*>(xy), n);
    return;
  }
  // A view pixel wide, as in the software renderer.
  const auto k = float(p_.pixel_scale);
  for (int i = 0; i + 1 < n; ++i)
    line_strands(p_.pixel_scale, xy[2 * i] * k, xy[2 * i + 1] * k, xy[2 * i + 2] * k, xy[2 * i + 3] * k,
                 [&](float x1, float y1, float x2, float y2) { SDL_RenderDrawLineF(renderer_, x1, y1, x2, y2); });
}

void SdlRenderer::rect(double x1, double y1, double x2, double y2, bool outline) {
  // SDL's own outline is one device pixel wide: scaled, it is drawn as lines a view pixel wide.
  if (outline && p_.pixel_scale != 1) {
    // Five points for four sides: the first corner is repeated to close the outline. lines does
    // the scaling, so these stay in view units.
    const float pts[10] = {float(x1), float(y1), float(x2), float(y1), float(x2), float(y2),
                           float(x1), float(y2), float(x1), float(y1)};
    lines(pts, 5);
    return;
  }
  const auto k = p_.pixel_scale;
  // At a pixel scale of 1.5, an x range of 10 to 20 becomes 15 to 30, a fill 15 pixels wide.
  x1 *= k;
  y1 *= k;
  x2 *= k;
  y2 *= k;
  SDL_Color c = shape_colour();
  if (outline) {
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_FRect r{float(x1), float(y1), float(x2 - x1), float(y2 - y1)};
    SDL_RenderDrawRectF(renderer_, &r);
    return;
  }
  // An empty or reversed rectangle fills nothing; corners are not swapped into order.
  if (x2 - x1 <= 0 || y2 - y1 <= 0) return;
  // An axis-aligned fill: SDL's rectangle fill is several times faster than two triangles in software.
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  SDL_FRect r{float(x1), float(y1), float(x2 - x1), float(y2 - y1)};
  SDL_RenderFillRectF(renderer_, &r);
}

void SdlRenderer::line(float x1, float y1, float x2, float y2) {
  const float xy[4] = {x1, y1, x2, y2};
  if (p_.pixel_scale != 1) {
    lines(xy, 2);
    return;
  }
  SDL_Color c = shape_colour();
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  SDL_RenderDrawLineF(renderer_, xy[0], xy[1], xy[2], xy[3]);
}

// ---- images and texts ----

void SdlRenderer::smoothing_changed() {
  for (auto& [id, rec] : p_.images)
    for (SDL_Texture* t : rec.tex)
      if (t) SDL_SetTextureScaleMode(t, image_scale_mode());
}

double SdlRenderer::raster_need() const {
  // Drawn straight into the window, the picture's pixels are enlarged to the window's.
  if (p_.target_canvas >= 0 || !draws_to_window()) return 1;
  // The larger ratio wins, so neither axis lacks detail: a window of 1600x900 over a picture of
  // 800x600 gives max(2, 1.5) = 2.
  return std::max(double(p_.win_w) / p_.pic_w(), double(p_.win_h) / p_.pic_h());
}

// A texture already in the slot is stamped as used and returned; otherwise the raster is fetched,
// uploaded and handed to keep_raster for accounting.
SDL_Texture* SdlRenderer::image_texture(ImageRec& rec, int bucket) {
  const int slot = p_.raster_slot(rec, bucket);
  if (rec.tex[slot]) {
    rec.used[slot] = p_.use();
    return rec.tex[slot];
  }
  SDL_Surface* src = p_.image_raster(rec, bucket);
  // to_texture frees the surface even when the upload fails, so src must not be touched after this
  // line.
  rec.tex[slot] = src ? to_texture(renderer_, src) : nullptr;
  // Overrides the linear mode that to_texture sets, as images follow the smoothing setting.
  if (rec.tex[slot]) SDL_SetTextureScaleMode(rec.tex[slot], image_scale_mode());
  // The texture holds the pixels now; only the software renderer keeps surfaces.
  rec.surf[slot] = nullptr;
  p_.keep_raster(rec, slot);
  if (!rec.tex[slot]) rec.failed = true;
  return rec.tex[slot];
}

void SdlRenderer::draw_image(ImageRec& rec, int bucket, double x, double y, double xscale, double yscale,
                             double angle, Colour tint, uint8_t alpha) {
  SDL_Texture* tex = image_texture(rec, bucket);
  if (!tex) return;
  const int flip = (xscale < 0 ? SDL_FLIP_HORIZONTAL : 0) | (yscale < 0 ? SDL_FLIP_VERTICAL : 0);
  // The size comes from the image's description, not the texture, so the bucket changes the
  // sharpness but not the area covered. A width of 100 at xscale -0.5 is drawn 50 wide and
  // mirrored.
  const double w = rec.desc.width * std::fabs(xscale), h = rec.desc.height * std::fabs(yscale);
  SDL_SetTextureColorMod(tex, tint.r, tint.g, tint.b);
  SDL_SetTextureAlphaMod(tex, alpha);
  // (x, y) is the image's middle, which is also where SDL turns it when given no pivot.
  SDL_FRect dst{float(x - w / 2), float(y - h / 2), float(w), float(h)};
  if (angle == 0 && flip == 0)
    SDL_RenderCopyF(renderer_, tex, nullptr, &dst);
  else  // SDL turns clockwise on screen; our angles turn counterclockwise
    SDL_RenderCopyExF(renderer_, tex, nullptr, &dst, -angle, nullptr, SDL_RendererFlip(flip));
}

// Takes over block and frees it in either case. Without a texture no bytes are counted and
// text_ready stays false; draw_text expects a texture.
void SdlRenderer::keep_text(TextEntry& e, SDL_Surface* block, size_t bytes) {
  e.tex = SDL_CreateTextureFromSurface(renderer_, block);
  SDL_FreeSurface(block);
  if (!e.tex) return;
  p_.draw_cache.add_bytes(e, bytes);
  SDL_SetTextureBlendMode(e.tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(e.tex, SDL_ScaleModeLinear);
}

void SdlRenderer::draw_text(TextEntry& e, double x, double top, double step, double ax, double ay, int flip,
                            uint8_t alpha) {
  // At natural size, whole-pixel placement keeps glyphs crisp.
  const bool snap = ax == 1 && ay == 1;
  SDL_SetTextureColorMod(e.tex, p_.colour.r, p_.colour.g, p_.colour.b);
  SDL_SetTextureAlphaMod(e.tex, alpha);
  for (size_t i = 0; i < e.lines.size(); ++i) {
    const TextLine& l = e.lines[i];
    // A line without pixels is skipped but keeps its place, because ly is worked out from the
    // index i.
    if (l.tex_w <= 0) continue;
    double lw = l.width * ax;
    double lx = x;
    if (p_.halign == HAlign::Center) lx = x - lw / 2;
    if (p_.halign == HAlign::Right) lx = x - lw;
    double ly = top + step * double(i);
    if (snap) {
      lx = std::round(lx);
      ly = std::round(ly);
    }
    SDL_Rect src{0, int(i) * e.line_h, l.tex_w, e.line_h};
    SDL_FRect dst{float(lx), float(ly), float(l.tex_w * ax), float(e.line_h * ay)};
    if (flip)
      SDL_RenderCopyExF(renderer_, e.tex, &src, &dst, 0, nullptr, SDL_RendererFlip(flip));
    else
      SDL_RenderCopyF(renderer_, e.tex, &src, &dst);
  }
}

// ---- canvases and snapshots ----

bool SdlRenderer::make_canvas(CanvasSlot& c) {
  // A slot that still has a texture reuses it; either way the canvas starts out fully transparent.
  if (!c.tex) {
    c.tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, c.w, c.h);
    if (!c.tex) return false;
    SDL_SetTextureBlendMode(c.tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(c.tex, SDL_ScaleModeLinear);
  }
  clear_texture(renderer_, c.tex);
  return true;
}

// SDL_RenderClear ignores the blend mode, so the pixels are replaced: alpha 0 really makes the
// target transparent.
void SdlRenderer::clear_target(Colour c, uint8_t alpha) {
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, alpha);
  SDL_RenderClear(renderer_);
}

void SdlRenderer::draw_canvas(CanvasSlot& c, double x, double y, double xscale, double yscale, double angle,
                              double alpha) {
  SDL_SetTextureColorMod(c.tex, 255, 255, 255);
  SDL_SetTextureAlphaMod(c.tex, opacity8(alpha));
  const double w = c.w * std::fabs(xscale), h = c.h * std::fabs(yscale);
  // Unlike an image, a canvas is placed by its top-left corner.
  SDL_FRect dst{float(x), float(y), float(w), float(h)};
  int flip = (xscale < 0 ? SDL_FLIP_HORIZONTAL : 0) | (yscale < 0 ? SDL_FLIP_VERTICAL : 0);
  if (angle == 0 && flip == 0) {
    SDL_RenderCopyF(renderer_, c.tex, nullptr, &dst);
  } else {
    // Turned about its top-left corner, which stays on (x, y).
    SDL_FPoint pivot{0, 0};
    SDL_RenderCopyExF(renderer_, c.tex, nullptr, &dst, -angle, &pivot, SDL_RendererFlip(flip));
  }
}

void SdlRenderer::draw_canvas_part(CanvasSlot& c, const SDL_Rect& part, double x, double y) {
  SDL_SetTextureColorMod(c.tex, 255, 255, 255);
  SDL_SetTextureAlphaMod(c.tex, 255);
  SDL_FRect dst{float(x), float(y), float(part.w), float(part.h)};
  SDL_RenderCopyF(renderer_, c.tex, &part, &dst);
}

// Coordinates are picture pixels, and the caller owns the surface returned. It covers only the
// part inside the picture: asking for x = -10 with a width of 50 gives a surface 40 wide.
SDL_Surface* SdlRenderer::read_screen(int x, int y, int w, int h) {
  if (draws_to_window() || !renderer_ || !screen_) return nullptr;
  SDL_Rect want{x, y, w, h}, view{0, 0, p_.pic_w(), p_.pic_h()}, r;
  if (!SDL_IntersectRect(&want, &view, &r)) return nullptr;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, r.w, r.h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  // SDL_RenderReadPixels reads the bound target, which may be a canvas just now; apply_target puts
  // that one back, even when the read failed.
  SDL_SetRenderTarget(renderer_, screen_);
  int rc = SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch);
  apply_target();
  if (rc != 0) {
    SDL_FreeSurface(s);
    return nullptr;
  }
  return s;
}

// Takes over s and frees it whether or not the texture could be made.
bool SdlRenderer::hold_snapshot(SnapshotSlot& slot, SDL_Surface* s) {
  slot.tex = SDL_CreateTextureFromSurface(renderer_, s);
  SDL_FreeSurface(s);
  if (!slot.tex) return false;
  SDL_SetTextureBlendMode(slot.tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(slot.tex, SDL_ScaleModeLinear);
  return true;
}

void SdlRenderer::draw_snapshot(const SnapshotSlot& s, double x, double y, uint8_t alpha) {
  SDL_SetTextureColorMod(s.tex, 255, 255, 255);
  SDL_SetTextureAlphaMod(s.tex, alpha);
  SDL_FRect dst{float(x), float(y), float(s.w), float(s.h)};
  SDL_RenderCopyF(renderer_, s.tex, nullptr, &dst);
}

// The caller owns the RGB24 surface; null means that it could not be made or read.
SDL_Surface* SdlRenderer::read_window() {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
  if (out && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, out->pixels, out->pitch) != 0) {
    SDL_FreeSurface(out);
    out = nullptr;
  }
  return out;
}

// ---- in memory ----

SdlMemoryRenderer::~SdlMemoryRenderer() {
  close();
  if (backing_) SDL_FreeSurface(backing_);
}

// Called from start, not from a constructor, so this override is the one that runs. Frames are
// drawn into the screen texture; the backing surface is what SDL needs to make the renderer.
SDL_Renderer* SdlMemoryRenderer::open() {
  backing_ = SDL_CreateRGBSurfaceWithFormat(0, p_.view_w, p_.view_h, 32, SDL_PIXELFORMAT_ARGB8888);
  return backing_ ? SDL_CreateSoftwareRenderer(backing_) : nullptr;
}

void SdlMemoryRenderer::end_frame() {
  SDL_SetRenderTarget(renderer_, screen_);
  // SDL may hold draw commands back in a queue; with no present to run them, they are flushed
  // here.
  SDL_RenderFlush(renderer_);
}

}  // namespace eng
