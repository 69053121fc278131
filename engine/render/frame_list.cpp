// Recording screen draws, diffing two frames into damaged rectangles, and drawing a frame again where it changed.
#include "engine/render/frame_list.h"

#include <algorithm>
#include <cmath>

#include "engine/render/gfx_impl.h"
#include "engine/render/raster.h"

namespace eng {

namespace {

// Pixels whose centres lie in [lo, hi): at most these, widened by one for the lines' and triangles' rounding.
int lo_px(double v) { return int(std::floor(std::clamp(v, -1e7, 1e7))) - 1; }
int hi_px(double v) { return int(std::ceil(std::clamp(v, -1e7, 1e7))) + 1; }

SDL_Rect box_of(double x1, double y1, double x2, double y2) {
  const int a = lo_px(std::min(x1, x2)), b = lo_px(std::min(y1, y2));
  return SDL_Rect{a, b, hi_px(std::max(x1, x2)) - a, hi_px(std::max(y1, y2)) - b};
}

long long area(const SDL_Rect& r) { return (long long)r.w * r.h; }

SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect u;
  SDL_UnionRect(&a, &b, &u);
  return u;
}

}  // namespace

FrameList::FrameList() {
  // Room for a busy frame from the start, so that a frame that grows (a clock's sector) does not allocate.
  for (auto* v : {&ops_, &prev_}) v->reserve(1024);
  for (auto* v : {&pts_, &prev_pts_}) v->reserve(16384);
}

FrameList::~FrameList() {
  release(ops_);
  release(prev_);
}

void FrameList::release(std::vector<DrawOp>& ops) {
  for (auto& op : ops)
    if (op.surf) SDL_FreeSurface(op.surf);
  ops.clear();
}

void FrameList::let_go_unshared(std::vector<DrawOp>& ops) {
  // A one-off copy (a canvas turned as it is dragged) or a picture its owner has dropped since: held for the frame
  // before as well, it would double what such frames cost. Shared between two ops it is kept, and let go with them.
  for (auto& op : ops)
    if (op.surf && op.surf->refcount == 1) {
      SDL_FreeSurface(op.surf);
      op.surf = nullptr;
    }
}

void FrameList::begin(int w, int h) {
  release(prev_);
  let_go_unshared(ops_);
  std::swap(ops_, prev_);
  std::swap(pts_, prev_pts_);
  pts_.clear();
  // A frame on a screen of another size shares nothing with the one before.
  prev_valid_ = !stale_ && w == w_ && h == h_;
  stale_ = false;
  w_ = w;
  h_ = h;
}

void FrameList::clear() {
  release(ops_);
  release(prev_);
  pts_.clear();
  prev_pts_.clear();
  forget();
}

void FrameList::forget() {
  prev_valid_ = false;
  stale_ = true;
}

bool FrameList::push(DrawOp& op) {
  const SDL_Rect screen{0, 0, w_, h_};
  if (!SDL_IntersectRect(&op.box, &screen, &op.box)) return false;  // off the screen: nothing to draw or compare
  ops_.push_back(op);
  return true;
}

void FrameList::blit(SDL_Surface* surf, const void* source, uint64_t version, const SDL_Rect* part, int x, int y,
                     uint8_t opacity) {
  if (!surf || opacity == 0) return;
  DrawOp op;
  op.kind = DrawOp::Kind::Blit;
  op.surf = surf;
  op.source = source;
  op.version = version;
  op.part = part ? *part : SDL_Rect{0, 0, surf->w, surf->h};
  op.x = x;
  op.y = y;
  op.alpha = opacity;
  op.box = SDL_Rect{x, y, op.part.w, op.part.h};
  if (push(op)) ++surf->refcount;
}

void FrameList::scaled(SDL_Surface* src, const Scaling& how, int left, int top) {
  if (!src || how.alpha == 0) return;
  DrawOp op;
  op.kind = DrawOp::Kind::Scaled;
  op.surf = src;
  op.source = src;
  op.how = how;
  op.x = left;
  op.y = top;
  int W, H;
  turned_size(how.w, how.h, how.angle, W, H);
  op.box = SDL_Rect{left, top, W, H};
  if (push(op)) ++src->refcount;
}

void draw_scaled(SDL_Surface* dst, SDL_Surface* src, const Scaling& how, int left, int top) {
  int W, H;
  turned_size(how.w, how.h, how.angle, W, H);
  const SDL_Rect box{left, top, W, H};
  SDL_Rect r;
  if (!dst || !src || !SDL_IntersectRect(&box, &dst->clip_rect, &r)) return;
  const SDL_Rect part{r.x - left, r.y - top, r.w, r.h};  // in the resampled picture's own pixels
  resample_onto(dst, src, how.w, how.h, how.angle, how.flip_x, how.flip_y, how.tint, how.alpha, part, r.x, r.y,
                how.smooth);
}

void FrameList::rect(double x1, double y1, double x2, double y2, Colour c, uint8_t alpha) {
  if (alpha == 0) return;
  DrawOp op;
  op.kind = DrawOp::Kind::Rect;
  op.colour = c;
  op.alpha = alpha;
  op.c[0] = float(x1);
  op.c[1] = float(y1);
  op.c[2] = float(x2);
  op.c[3] = float(y2);
  op.box = box_of(x1, y1, x2, y2);
  push(op);
}

void FrameList::fan(const float* xy, int n, Colour c, uint8_t alpha) {
  if (!xy || n < 3 || alpha == 0) return;
  DrawOp op;
  op.kind = DrawOp::Kind::Fan;
  op.colour = c;
  op.alpha = alpha;
  op.first = int(pts_.size());
  op.count = n;
  float x1 = xy[0], x2 = xy[0], y1 = xy[1], y2 = xy[1];
  for (int i = 0; i < n; ++i) {
    x1 = std::min(x1, xy[2 * i]);
    x2 = std::max(x2, xy[2 * i]);
    y1 = std::min(y1, xy[2 * i + 1]);
    y2 = std::max(y2, xy[2 * i + 1]);
  }
  if (!std::isfinite(x1) || !std::isfinite(x2) || !std::isfinite(y1) || !std::isfinite(y2)) return;
  op.box = box_of(x1, y1, x2, y2);
  if (push(op)) pts_.insert(pts_.end(), xy, xy + 2 * n);
}

void FrameList::line(float x1, float y1, float x2, float y2, Colour c, uint8_t alpha, bool skip_last) {
  if (alpha == 0 || !std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
  DrawOp op;
  op.kind = DrawOp::Kind::Line;
  op.colour = c;
  op.alpha = alpha;
  op.skip_last = skip_last;
  op.c[0] = x1;
  op.c[1] = y1;
  op.c[2] = x2;
  op.c[3] = y2;
  op.box = box_of(x1, y1, x2, y2);
  push(op);
}

void FrameList::detach(const SDL_Surface* surf) {
  // Only the parts drawn are copied: a tall canvas of which a strip is shown costs the strip.
  SDL_Rect drawn{};
  bool any = false;
  for (const auto& op : ops_) {
    if (op.kind != DrawOp::Kind::Blit || op.surf != surf) continue;
    drawn = any ? unite(drawn, op.part) : op.part;
    any = true;
  }
  if (!any) return;
  SDL_Surface* copy = SDL_CreateRGBSurfaceWithFormat(0, drawn.w, drawn.h, 32, surf->format->format);
  if (!copy) return;  // no memory for a copy: the ops draw what the canvas will hold
  raster::copy(copy, surf, &drawn, 0, 0);
  for (auto& op : ops_) {
    if (op.kind != DrawOp::Kind::Blit || op.surf != surf) continue;
    SDL_FreeSurface(op.surf);
    op.surf = copy;
    op.origin = SDL_Point{drawn.x, drawn.y};
    ++copy->refcount;
  }
  SDL_FreeSurface(copy);  // the ops hold it now
}

bool FrameList::same(const DrawOp& a, const std::vector<float>& pa, const DrawOp& b,
                     const std::vector<float>& pb) const {
  if (a.kind != b.kind || a.alpha != b.alpha || a.box.x != b.box.x || a.box.y != b.box.y || a.box.w != b.box.w ||
      a.box.h != b.box.h)
    return false;
  switch (a.kind) {
    case DrawOp::Kind::Blit:
      // A picture let go was held by nothing else: nothing drawn since can be it, whatever its address.
      return a.surf && b.surf && a.source == b.source && a.version == b.version && a.x == b.x && a.y == b.y &&
             a.part.x == b.part.x && a.part.y == b.part.y && a.part.w == b.part.w && a.part.h == b.part.h;
    case DrawOp::Kind::Scaled:
      return a.surf && a.surf == b.surf && a.how == b.how && a.x == b.x && a.y == b.y;
    case DrawOp::Kind::Rect:
    case DrawOp::Kind::Line:
      return a.colour == b.colour && a.skip_last == b.skip_last && std::equal(a.c, a.c + 4, b.c);
    case DrawOp::Kind::Fan:
      return a.colour == b.colour && a.count == b.count &&
             std::equal(pa.begin() + a.first, pa.begin() + a.first + 2 * a.count, pb.begin() + b.first);
  }
  return false;
}

void FrameList::damage(std::vector<SDL_Rect>& out, size_t max) const {
  out.clear();
  if (!prev_valid_) {
    out.push_back(SDL_Rect{0, 0, w_, h_});
    return;
  }
  // Ops are compared in order: an op that differs, or that the other frame lacks, damages where both draw.
  const size_t n = std::max(ops_.size(), prev_.size());
  for (size_t i = 0; i < n; ++i) {
    const DrawOp* a = i < ops_.size() ? &ops_[i] : nullptr;
    const DrawOp* b = i < prev_.size() ? &prev_[i] : nullptr;
    if (a && b && same(*a, pts_, *b, prev_pts_)) continue;
    for (const DrawOp* op : {a, b}) {
      if (!op) continue;
      SDL_Rect r = op->box;
      // Overlapping or touching rectangles are joined; so is any that would cost little more as one.
      bool merged = true;
      while (merged) {
        merged = false;
        for (size_t k = 0; k < out.size(); ++k) {
          const SDL_Rect u = unite(out[k], r);
          if (SDL_HasIntersection(&out[k], &r) || area(u) <= (area(out[k]) + area(r)) * 5 / 4) {
            r = u;
            out.erase(out.begin() + long(k));
            merged = true;
            break;
          }
        }
      }
      out.push_back(r);
    }
  }
  // Past the limit, the pair whose union adds least is joined until it is met.
  while (out.size() > std::max<size_t>(1, max)) {
    size_t bi = 0, bj = 1;
    long long best = -1;
    for (size_t i = 0; i < out.size(); ++i)
      for (size_t j = i + 1; j < out.size(); ++j) {
        const long long extra = area(unite(out[i], out[j])) - area(out[i]) - area(out[j]);
        if (best < 0 || extra < best) {
          best = extra;
          bi = i;
          bj = j;
        }
      }
    out[bi] = unite(out[bi], out[bj]);
    out.erase(out.begin() + long(bj));
  }
}

void FrameList::draw(SDL_Surface* dst, const DrawOp& op) const {
  if (!SDL_HasIntersection(&op.box, &dst->clip_rect)) return;
  switch (op.kind) {
    case DrawOp::Kind::Blit: {
      if (!op.surf) break;  // let go once its frame was drawn: only the frame before holds such ops
      const SDL_Rect part{op.part.x - op.origin.x, op.part.y - op.origin.y, op.part.w, op.part.h};
      raster::blit(dst, op.surf, &part, op.x, op.y, op.alpha);
      break;
    }
    case DrawOp::Kind::Scaled:
      if (op.surf) draw_scaled(dst, op.surf, op.how, op.x, op.y);
      break;
    case DrawOp::Kind::Rect:
      raster::fill_rect(dst, op.c[0], op.c[1], op.c[2], op.c[3], op.colour, op.alpha);
      break;
    case DrawOp::Kind::Fan:
      raster::fill_fan(dst, pts_.data() + op.first, op.count, op.colour, op.alpha);
      break;
    case DrawOp::Kind::Line:
      raster::line(dst, op.c[0], op.c[1], op.c[2], op.c[3], op.colour, op.alpha, op.skip_last);
      break;
  }
}

void FrameList::replay(SDL_Surface* dst) const {
  for (const auto& op : ops_) draw(dst, op);
}

}  // namespace eng
