// The drawing interface behind Gfx: what draws the picture and shows it. One class per way of drawing (software/,
// sdl/, headless/), chosen once when Gfx::init makes the window; nothing outside the engine's renderer sees it.
#pragma once
#include <SDL.h>

#include <cstdint>

#include "engine/render/gfx_impl.h"

namespace eng {

// Coordinates reaching a renderer are the target's device pixels (the camera and the pixel scale applied), except
// the shapes' points (fill_fan, lines, rect, line), which are in view pixels still, the camera applied. What the
// renderers share (caches, budget, sizes, the drawing state) is the Gfx's own, reached through p_.
class Renderer {
 public:
  explicit Renderer(Gfx::Impl& p) : p_(p) {}
  virtual ~Renderer() = default;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Makes what it draws with and the screen canvas, and points drawing at the screen; false when it cannot.
  virtual bool start() = 0;
  // The screen canvas made again at the picture's size (pic_w x pic_h).
  virtual bool make_screen() = 0;
  virtual bool has_screen() const = 0;
  virtual int picture_width() const { return p_.pic_w(); }
  virtual int picture_height() const { return p_.pic_h(); }
  // Points drawing at the targeted canvas or the screen.
  virtual void apply_target() {}
  virtual void set_vsync(bool) {}

  virtual void begin_frame(Colour background) = 0;
  virtual void end_frame() = 0;
  // True between begin_frame and end_frame when the frame is held until its end (a change of pixel scale waits).
  virtual bool holding_frame() const { return false; }
  // What was shown is no longer trusted: the next frame is drawn whole.
  virtual void forget_frame() {}

  // Shapes in the current colour and alpha. fill_fan fills p_.verts (the first the hub).
  virtual void fill_fan() = 0;
  // A polyline of n points (2n floats); a closed one blends its first point once.
  virtual void lines(const float* xy, int n) = 0;
  virtual void rect(double x1, double y1, double x2, double y2, bool outline) = 0;
  virtual void line(float x1, float y1, float x2, float y2) = 0;

  // The smoothing level went from off to on or back: what the renderer filters by it follows.
  virtual void smoothing_changed() {}
  // How much larger than asked an image's raster must be (1 but where the picture is scaled up when shown).
  virtual double raster_need() const { return 1; }
  // Makes the image ready to draw at the bucket; marks it failed when it cannot be read.
  virtual void warm_image(ImageRec& rec, int bucket) = 0;
  // Centred on (x, y); the scales are device pixels per natural pixel, negative ones mirroring.
  virtual void draw_image(ImageRec& rec, int bucket, double x, double y, double xscale, double yscale, double angle,
                          Colour tint, uint8_t alpha) = 0;

  // Takes a rendered text's white lines (stacked at the entry's line height, `bytes` large) for drawing.
  virtual void keep_text(TextEntry& e, SDL_Surface* block, size_t bytes) = 0;
  virtual bool text_ready(const TextEntry& e) const = 0;
  // Its lines enlarged by (ax, ay), step apart from top, aligned on x as p_.halign says, in p_'s colour.
  virtual void draw_text(TextEntry& e, double x, double top, double step, double ax, double ay, int flip,
                         uint8_t alpha) = 0;

  // A new canvas's pixels (kept ones reused), cleared to transparent; false when they cannot be made.
  virtual bool make_canvas(CanvasSlot& c) = 0;
  // The target cleared to the colour at the opacity, unblended.
  virtual void clear_target(Colour c, uint8_t alpha) = 0;
  // Placed by its top-left corner (x, y), scaled, turned about that corner, faded.
  virtual void draw_canvas(CanvasSlot& c, double x, double y, double xscale, double yscale, double angle,
                           double alpha) = 0;
  // The part of the canvas (its own pixels) 1:1 at (x, y).
  virtual void draw_canvas_part(CanvasSlot& c, const SDL_Rect& part, double x, double y) = 0;

  // A rectangle of the picture (device pixels) in a new ARGB surface; nullptr when there is none to read.
  virtual SDL_Surface* read_screen(int x, int y, int w, int h) = 0;
  // The whole picture where it is held (a reference taken; only to be read), or nullptr.
  virtual SDL_Surface* held_picture() { return nullptr; }
  // A snapshot holding the same pixels as `before` (taken of the same unchanged picture); false when it cannot.
  virtual bool share_snapshot(SnapshotSlot&, const SnapshotSlot&) { return false; }
  // Takes the read pixels s (its own from then on) as the snapshot's.
  virtual bool hold_snapshot(SnapshotSlot& slot, SDL_Surface* s) = 0;
  virtual void draw_snapshot(const SnapshotSlot& s, double x, double y, uint8_t alpha) = 0;
  // What the window shows, bars included, as a new RGB24 surface; nullptr without one.
  virtual SDL_Surface* read_window() { return nullptr; }

 protected:
  Gfx::Impl& p_;
};

}  // namespace eng
