// The software path's record of one frame's screen drawing: compared with the frame before to find what changed.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "engine/core/types.h"

namespace eng {

// How a picture is resampled on its way: drawn at w x h, mirrored, turned counterclockwise by angle degrees,
// tinted and faded by alpha.
struct Scaling {
  int w = 0, h = 0;
  double angle = 0;
  bool flip_x = false, flip_y = false, smooth = true;
  Colour tint;
  uint8_t alpha = 255;
  bool operator==(const Scaling&) const = default;
};

// src resampled by how into dst, its turned box's top-left corner at (left, top), only within dst's clip
// rectangle: a picture far bigger than the screen costs no more than the pixels it lands on.
void draw_scaled(SDL_Surface* dst, SDL_Surface* src, const Scaling& how, int left, int top);

// One draw onto the screen, with everything its pixels depend on.
struct DrawOp {
  enum class Kind : uint8_t { Blit, Scaled, Rect, Fan, Line };
  Kind kind = Kind::Blit;
  uint8_t alpha = 255;  // opacity of a blit, alpha of a fill
  bool skip_last = false;  // a line's last pixel left out
  Colour colour;
  // Blit: what is drawn (a reference held), and what it is: the surface it came from and that surface's
  // version. The two differ once a canvas changed after being drawn: the op then holds a copy of the part it
  // draws, whose top-left corner lies at origin in the source. Once its frame is drawn, a picture only the record
  // holds is let go (surf null): nothing draws it again, and whatever comes next cannot be it.
  SDL_Surface* surf = nullptr;
  const void* source = nullptr;
  uint64_t version = 0;
  SDL_Point origin{};
  SDL_Rect part{};  // in the source's pixels
  Scaling how;      // Scaled: surf resampled, its turned box's top-left corner at (x, y)
  int x = 0, y = 0;
  float c[4] = {};        // a rect's or a line's two corners
  int first = 0, count = 0;  // a fan's points in the list's pool
  SDL_Rect box{};            // the screen pixels it can touch
};

// Holds the draws of this frame and of the one before. The damage is where the two differ: only there must the
// picture be drawn again and shown. References to surfaces are held until the op is dropped, so a prepared copy
// evicted from its cache, or a canvas freed, stays drawable and its address cannot be taken by another.
class FrameList {
 public:
  FrameList();
  FrameList(const FrameList&) = delete;
  FrameList& operator=(const FrameList&) = delete;
  ~FrameList();

  // Starts a new frame on a screen of w x h; this frame's ops become the ones before, keeping only the pictures
  // someone else holds too.
  void begin(int w, int h);
  // Forgets the frame before (and this one, for the frame after), so the next damage is the whole screen.
  void forget();
  // Drops every op (and the references they hold) of both frames.
  void clear();

  // surf: the picture to blend (a reference is taken); source and version say what it shows.
  void blit(SDL_Surface* surf, const void* source, uint64_t version, const SDL_Rect* part, int x, int y,
            uint8_t opacity);
  // src (a reference is taken) resampled by how as draw_scaled does, when the frame is drawn.
  void scaled(SDL_Surface* src, const Scaling& how, int left, int top);
  void rect(double x1, double y1, double x2, double y2, Colour c, uint8_t alpha);
  void fan(const float* xy, int n, Colour c, uint8_t alpha);
  void line(float x1, float y1, float x2, float y2, Colour c, uint8_t alpha, bool skip_last);

  // Ops of this frame drawing from surf go on with a copy of what they draw of it as it is now: the surface is
  // about to change.
  void detach(const SDL_Surface* surf);

  // The rectangles (at most max) covering every pixel that may differ from the frame before.
  void damage(std::vector<SDL_Rect>& out, size_t max) const;
  // Draws this frame's ops, each clipped to dst's clip rectangle.
  void replay(SDL_Surface* dst) const;

  size_t size() const { return ops_.size(); }
  bool whole() const { return !prev_valid_; }  // nothing to compare with: all is damage

 private:
  bool push(DrawOp& op);  // false when it falls off the screen
  void draw(SDL_Surface* dst, const DrawOp& op) const;
  bool same(const DrawOp& a, const std::vector<float>& pa, const DrawOp& b, const std::vector<float>& pb) const;
  static void release(std::vector<DrawOp>& ops);
  static void let_go_unshared(std::vector<DrawOp>& ops);

  std::vector<DrawOp> ops_, prev_;
  std::vector<float> pts_, prev_pts_;
  int w_ = 0, h_ = 0;
  bool prev_valid_ = false;  // the picture holds the frame before, as recorded
  bool stale_ = true;        // the picture was changed outside the record: the next frame is drawn whole
};

}  // namespace eng
