// A picture kept in an off-screen canvas, painted again only when what it shows changes or the canvas was lost.
#pragma once
#include <array>

#include "engine/render/gfx.h"
#include "engine/core/types.h"

namespace tx {

// Turned and scaled images cost the software renderer many times a plain copy, so pictures that stay the same
// from frame to frame are painted once into a canvas and copied from there.
class CanvasCache {
 public:
  using Key = std::array<double, 6>;  // whatever the picture depends on: colours, an angle, a size

  CanvasCache() = default;
  CanvasCache(const CanvasCache&) = delete;
  CanvasCache& operator=(const CanvasCache&) = delete;

  // True when the canvas (w x h) holds the picture for key; paint() draws it, into the canvas, when it does not.
  // clear: the colour the canvas starts from at no opacity, so soft edges blend towards it and not towards black.
  // False when no canvas can be had: the caller draws straight to the screen.
  template <class Paint>
  bool ready(eng::Gfx& gr, int w, int h, const Key& key, eng::Colour clear, Paint&& paint) {
    if (gr.canvas_exists(id_) && w == w_ && h == h_ && key == key_) return true;
    if (!gr.canvas_exists(id_) || w != w_ || h != h_) {
      release(&gr);
      id_ = gr.canvas_create(w, h);
      if (id_ < 0) return false;
      w_ = w;
      h_ = h;
    }
    gr.canvas_target(id_);
    gr.canvas_clear(clear, 0);
    paint();
    gr.canvas_reset_target();
    key_ = key;
    return true;
  }
  // Copies the canvas with its centre on (cx, cy), turned counterclockwise by angle degrees about that centre.
  void draw_centred(eng::Gfx& gr, double cx, double cy, double angle = 0, double alpha = 1) const;
  void release(eng::Gfx* gr);
  // Forgets the picture so that the next ready() paints it again.
  void invalidate() { key_[0] = kNone; }
  int id() const { return id_; }

 private:
  static constexpr double kNone = -1e300;
  int id_ = -1, w_ = 0, h_ = 0;
  Key key_{kNone};
};

// A colour as a key entry.
inline double colour_key(eng::Colour c) { return double((c.r << 16) | (c.g << 8) | c.b); }

}  // namespace tx
