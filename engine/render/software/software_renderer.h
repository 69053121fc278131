// The engine's own pixel code drawing the picture into memory and showing it in a window's surface (or a browser's
// page): the fast path without a GPU.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "engine/render/frame_list.h"
#include "engine/render/renderer.h"

namespace eng {

// Everything is drawn into ARGB surfaces: the picture, every canvas and snapshot. Tinted, scaled and turned draws go
// through the prepared cache. Draws into a canvas happen at once; draws onto the screen during a frame are recorded,
// and at the frame's end drawn again only where they differ from the frame before (the damage), which alone is
// shown.
class SoftwareRenderer : public Renderer {
 public:
  explicit SoftwareRenderer(Gfx::Impl& p) : Renderer(p) {}
  ~SoftwareRenderer() override;

  bool start() override;
  bool make_screen() override;
  bool has_screen() const override { return screen_ != nullptr; }
  int picture_width() const override { return screen_ ? screen_->w : p_.pic_w(); }
  int picture_height() const override { return screen_ ? screen_->h : p_.pic_h(); }

  void begin_frame(Colour background) override;
  void end_frame() override;
  bool holding_frame() const override { return recording_; }
  void forget_frame() override { frame_.forget(); }

  void fill_fan() override;
  void lines(const float* xy, int n) override;
  void rect(double x1, double y1, double x2, double y2, bool outline) override;
  void line(float x1, float y1, float x2, float y2) override;

  void warm_image(ImageRec& rec, int bucket) override;
  void draw_image(ImageRec& rec, int bucket, double x, double y, double xscale, double yscale, double angle,
                  Colour tint, uint8_t alpha) override;

  void keep_text(TextEntry& e, SDL_Surface* block, size_t bytes) override;
  bool text_ready(const TextEntry& e) const override { return e.block != nullptr; }
  void draw_text(TextEntry& e, double x, double top, double step, double ax, double ay, int flip,
                 uint8_t alpha) override;

  bool make_canvas(CanvasSlot& c) override;
  void clear_target(Colour c, uint8_t alpha) override;
  void draw_canvas(CanvasSlot& c, double x, double y, double xscale, double yscale, double angle,
                   double alpha) override;
  void draw_canvas_part(CanvasSlot& c, const SDL_Rect& part, double x, double y) override;

  SDL_Surface* read_screen(int x, int y, int w, int h) override;
  SDL_Surface* held_picture() override;
  bool share_snapshot(SnapshotSlot& slot, const SnapshotSlot& before) override;
  bool hold_snapshot(SnapshotSlot& slot, SDL_Surface* s) override;
  void draw_snapshot(const SnapshotSlot& s, double x, double y, uint8_t alpha) override;
  SDL_Surface* read_window() override;

 protected:
  // Shows the damage where the picture is seen, scaled to it (software_present.cpp; the browser's twin).
  virtual void present();
  // Whether the picture can be read back: in a window only through the screen canvas.
  virtual bool picture_readable() const { return p_.screen_enabled; }

 private:
  void touch(CanvasSlot& c);  // c is about to be written
  SDL_Surface* target_surface();  // the surface drawn into now (a canvas, else the picture), marked as written
  // from: the canvas the pixels come from, if any.
  void emit_blit(SDL_Surface* src, const SDL_Rect* part, int x, int y, uint8_t opacity, CanvasSlot* from = nullptr);
  void emit_scaled(SDL_Surface* src, const Scaling& how, int left, int top);
  void emit_rect(double x1, double y1, double x2, double y2);
  void emit_fan(const float* xy, int n);
  void emit_line(float x1, float y1, float x2, float y2, bool skip_last);
  template <class Draw, class Record>
  void route(Draw&& draw, Record&& record);
  void begin_recording(Colour background);
  void finish_recording();  // draws the damage
  void draw_whole_frame();  // the picture made complete mid-frame, so it can be read
  // The prepared copy drawn centred on (x, y). One too big to keep (a disc zooming past the screen) is made, for
  // this draw only, of just the part that lands on the target. src may be nullptr when the copy is kept.
  void draw_prepared(const PreparedKey& k, SDL_Surface* src, double x, double y);
  // Keys of prepared copies drawn lately without one, by hash: a copy is made the second time.
  bool seen_before(uint64_t hash);
  struct SeenSet {
    uint64_t hash[2] = {};
    uint8_t newest = 0;
  };
  static constexpr size_t kPreparedSeenSets = 1024;
  SeenSet prepared_seen_[kPreparedSeenSets];

  SDL_Surface* screen_ = nullptr;  // the picture, the view times the pixel scale
  FrameList frame_;
  bool recording_ = false;  // between begin_frame and end_frame
  bool immediate_ = false;  // this frame is drawn as it is recorded (it was read mid-frame)
  Colour frame_bg_ = c_black;
  uint64_t write_serial_ = 0;
  std::vector<SDL_Rect> damage_;

  // Where the picture was last shown.
  SDL_Surface* shown_surface_ = nullptr;  // the window surface last presented to
  SDL_Surface* boxed_ = nullptr;  // the letterboxed part of the window surface, sharing its pixels
  PixelRect boxed_rect_;
  Colour shown_bars_ = c_black;
  // In a browser's page the picture goes to the page's own canvas, converted into this buffer where it changed.
  std::vector<uint32_t> page_pixels_;
  int page_w_ = 0, page_h_ = 0;
};

}  // namespace eng
