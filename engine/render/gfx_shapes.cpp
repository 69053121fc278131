// Filled and outlined shapes: rectangles, rounded rectangles, circles, triangle fans and lines, as the points the
// renderer fills or joins.
#include <algorithm>
#include <cmath>

#include "engine/render/gfx_impl.h"
#include "engine/render/renderer.h"

namespace eng {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kFanTolerance = 0.05f;  // px

// Segments for a full circle so that no chord strays more than a quarter pixel from the true rim.
int circle_segments(double r) {
  if (r <= 1) return 8;
  double step = 2 * std::acos(std::max(-1.0, 1 - 0.25 / r));
  int n = int(std::ceil(2 * kPi / step));
  return std::clamp(n, 16, 360);
}

}  // namespace

uint8_t Gfx::Impl::alpha8() const { return opacity8(alpha); }

SDL_Color Gfx::Impl::vertex_colour() const { return SDL_Color{colour.r, colour.g, colour.b, alpha8()}; }

void Gfx::Impl::draw_points() { r->lines(&points[0].x, int(points.size())); }

void Gfx::rect(double x1, double y1, double x2, double y2, bool outline) {
  Impl& p = *p_;
  if (!p.ready) return;
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  x1 -= p.ox();
  x2 -= p.ox();
  y1 -= p.oy();
  y2 -= p.oy();
  p.r->rect(x1, y1, x2, y2, outline);
}

void Gfx::round_rect(double x1, double y1, double x2, double y2, double radius, bool outline) {
  Impl& p = *p_;
  if (!p.ready) return;
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  double rad = std::clamp(radius, 0.0, std::min(x2 - x1, y2 - y1) / 2);
  if (rad < 0.5) {
    rect(x1, y1, x2, y2, outline);
    return;
  }
  x1 -= p.ox();
  x2 -= p.ox();
  y1 -= p.oy();
  y2 -= p.oy();
  SDL_Color c = p.vertex_colour();
  const int seg = std::clamp(int(std::ceil(circle_segments(rad * p.pixel_scale) / 4.0)), 2, 32);
  // Corner centres in the order the outline visits them: bottom-right, bottom-left, top-left, top-right.
  const double cx[4] = {x2 - rad, x1 + rad, x1 + rad, x2 - rad};
  const double cy[4] = {y2 - rad, y2 - rad, y1 + rad, y1 + rad};
  p.verts.clear();
  p.points.clear();
  if (!outline) p.verts.push_back({{float((x1 + x2) / 2), float((y1 + y2) / 2)}, c, {0, 0}});
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i <= seg; ++i) {
      double a = (k * 90.0 + 90.0 * i / seg) * kPi / 180;  // y down: these angles turn clockwise on screen
      float px = float(cx[k] + rad * std::cos(a)), py = float(cy[k] + rad * std::sin(a));
      if (outline)
        p.points.push_back({px, py});
      else
        p.verts.push_back({{px, py}, c, {0, 0}});
    }
  }
  if (outline) {
    p.points.push_back(p.points.front());
    p.draw_points();
  } else {
    p.verts.push_back(p.verts[1]);
    p.r->fill_fan();
  }
}

void Gfx::circle(double cx, double cy, double r, bool outline) {
  Impl& p = *p_;
  if (!p.ready || r <= 0) return;
  cx -= p.ox();
  cy -= p.oy();
  SDL_Color c = p.vertex_colour();
  const int n = circle_segments(r * p.pixel_scale);
  p.verts.clear();
  p.points.clear();
  if (!outline) p.verts.push_back({{float(cx), float(cy)}, c, {0, 0}});
  for (int i = 0; i <= n; ++i) {
    double a = (i == n ? 0 : i) * 2 * kPi / n;  // the last vertex repeats the first exactly: no seam
    float px = float(cx + r * std::cos(a)), py = float(cy - r * std::sin(a));
    if (outline)
      p.points.push_back({px, py});
    else
      p.verts.push_back({{px, py}, c, {0, 0}});
  }
  if (outline)
    p.draw_points();
  else
    p.r->fill_fan();
}

void Gfx::ring(double cx, double cy, double r_inner, double r_outer) {
  Impl& p = *p_;
  if (!p.ready || r_outer <= r_inner || r_inner < 0) return;
  cx -= p.ox();
  cy -= p.oy();
  SDL_Color c = p.vertex_colour();
  const int n = circle_segments(r_outer * p.pixel_scale);
  // One convex quad per segment, each a fan of its own: a fan from the centre would fill the hole.
  for (int i = 0; i < n; ++i) {
    const double a0 = i * 2 * kPi / n, a1 = (i + 1 == n ? 0 : i + 1) * 2 * kPi / n;
    p.verts.clear();
    for (const auto& [a, r] : {std::pair{a0, r_inner}, {a0, r_outer}, {a1, r_outer}, {a1, r_inner}})
      p.verts.push_back({{float(cx + r * std::cos(a)), float(cy - r * std::sin(a))}, c, {0, 0}});
    p.r->fill_fan();
  }
}

void Gfx::triangle_fan(const float* xy, int n) {
  Impl& p = *p_;
  if (!p.ready || !xy || n < 3) return;
  SDL_Color c = p.vertex_colour();
  p.verts.clear();
  p.verts.push_back({{xy[0], xy[1]}, c, {0, 0}});
  p.verts.push_back({{xy[2], xy[3]}, c, {0, 0}});
  // Rim points that lie within kFanTolerance of the chord between their kept neighbours add nothing visible but
  // cost a sliver triangle each (a per-degree disc sector has hundreds); they are left out. Ends are always kept.
  int anchor = 1;
  for (int j = 2; j < n; ++j) {
    if (j + 1 < n) {
      const float ax = xy[2 * anchor], ay = xy[2 * anchor + 1];
      const float bx = xy[2 * (j + 1)], by = xy[2 * (j + 1) + 1];
      const float dx = bx - ax, dy = by - ay;
      const float len2 = dx * dx + dy * dy;
      bool fits = len2 > 0;
      for (int k = anchor + 1; k <= j && fits; ++k) {
        const float cross = (xy[2 * k] - ax) * dy - (xy[2 * k + 1] - ay) * dx;
        fits = cross * cross <= kFanTolerance * kFanTolerance * len2;
      }
      if (fits) continue;
    }
    p.verts.push_back({{xy[2 * j], xy[2 * j + 1]}, c, {0, 0}});
    anchor = j;
  }
  if (p.ox() != 0 || p.oy() != 0)
    for (auto& v : p.verts) {
      v.position.x -= float(p.ox());
      v.position.y -= float(p.oy());
    }
  p.r->fill_fan();
}

void Gfx::line_strip(const float* xy, int n) {
  Impl& p = *p_;
  if (!p.ready || !xy || n < 2) return;
  p.points.clear();
  for (int i = 0; i < n; ++i) p.points.push_back({xy[2 * i] - float(p.ox()), xy[2 * i + 1] - float(p.oy())});
  p.draw_points();
}

void Gfx::line(double x1, double y1, double x2, double y2) {
  Impl& p = *p_;
  if (!p.ready) return;
  p.r->line(float(x1 - p.ox()), float(y1 - p.oy()), float(x2 - p.ox()), float(y2 - p.oy()));
}

}  // namespace eng
