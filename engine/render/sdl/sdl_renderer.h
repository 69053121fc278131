// SDL's own renderer drawing the picture with textures: a GPU's where there is one (PREFIX_GPU), else SDL's
// software renderer driven the same way (PREFIX_GFX_DIRECT), so tests cover this path too.
#pragma once
#include <SDL.h>

#include <vector>

#include "engine/render/renderer.h"

namespace eng {

// Draws into the screen texture (or straight into the window when the screen canvas is switched off) and shows it
// letterboxed in the window.
class SdlRenderer : public Renderer {
 public:
  // gpu: a GPU's renderer first, SDL's software renderer if there is none; else the other way round.
  SdlRenderer(Gfx::Impl& p, bool gpu) : Renderer(p), gpu_(gpu) {}
  ~SdlRenderer() override;

  bool start() override;
  bool make_screen() override;
  bool has_screen() const override { return screen_ != nullptr; }
  void apply_target() override;
  void set_vsync(bool on) override;

  void begin_frame(Colour background) override;
  void end_frame() override;

  void fill_fan() override;
  void lines(const float* xy, int n) override;
  void rect(double x1, double y1, double x2, double y2, bool outline) override;
  void line(float x1, float y1, float x2, float y2) override;

  void smoothing_changed() override;
  double raster_need() const override;
  void warm_image(ImageRec& rec, int bucket) override { image_texture(rec, bucket); }
  void draw_image(ImageRec& rec, int bucket, double x, double y, double xscale, double yscale, double angle,
                  Colour tint, uint8_t alpha) override;

  void keep_text(TextEntry& e, SDL_Surface* block, size_t bytes) override;
  bool text_ready(const TextEntry& e) const override { return e.tex != nullptr; }
  void draw_text(TextEntry& e, double x, double top, double step, double ax, double ay, int flip,
                 uint8_t alpha) override;

  bool make_canvas(CanvasSlot& c) override;
  void clear_target(Colour c, uint8_t alpha) override;
  void draw_canvas(CanvasSlot& c, double x, double y, double xscale, double yscale, double angle,
                   double alpha) override;
  void draw_canvas_part(CanvasSlot& c, const SDL_Rect& part, double x, double y) override;

  SDL_Surface* read_screen(int x, int y, int w, int h) override;
  bool hold_snapshot(SnapshotSlot& slot, SDL_Surface* s) override;
  void draw_snapshot(const SnapshotSlot& s, double x, double y, uint8_t alpha) override;
  SDL_Surface* read_window() override;

 protected:
  // The SDL renderer to draw with, nullptr when none can be made.
  virtual SDL_Renderer* open();
  // Whether the screen canvas is switched off, so that drawing goes straight to the window (then nothing can be
  // read back).
  virtual bool draws_to_window() const { return !p_.screen_enabled; }
  void close();  // the screen texture and the renderer let go, before what the renderer draws into
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* screen_ = nullptr;  // the screen canvas, the view times the pixel scale

 private:
  // The texture drawn into when no canvas is targeted; nullptr: the window itself.
  SDL_Texture* screen_target() const { return draws_to_window() ? nullptr : screen_; }
  SDL_ScaleMode image_scale_mode() const {
    return p_.smoothing > 0 ? SDL_ScaleModeLinear : SDL_ScaleModeNearest;
  }
  // The renderer's copy of the image's raster; nullptr marks the image failed.
  SDL_Texture* image_texture(ImageRec& rec, int bucket);
  // The blend mode and colour for a shape in the current colour and alpha: an opaque one is a plain fill, the same
  // pixels without the software renderer's per-pixel blend.
  SDL_Color shape_colour();

  bool gpu_ = false;
  Colour frame_bg_ = c_black;
  std::vector<int> indices_;
};

// Headless with PREFIX_GFX_DIRECT: SDL's software renderer drawing into a surface in memory, which needs no video
// driver, so no display (and no X) is ever touched. Nothing is shown.
class SdlMemoryRenderer : public SdlRenderer {
 public:
  explicit SdlMemoryRenderer(Gfx::Impl& p) : SdlRenderer(p, false) {}
  ~SdlMemoryRenderer() override;

  void set_vsync(bool) override {}
  void end_frame() override;
  SDL_Surface* read_window() override { return nullptr; }

 protected:
  SDL_Renderer* open() override;
  bool draws_to_window() const override { return false; }

 private:
  SDL_Surface* backing_ = nullptr;  // what the renderer was made for
};

}  // namespace eng
