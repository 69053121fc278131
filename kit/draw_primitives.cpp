// Partial discs, panels, shadowed and outlined text, drawn with the renderer's current state.
#include "kit/draw_primitives.h"

#include <algorithm>
#include <cmath>

#include "kit/text_utils.h"
#include "base/globals.h"

namespace tx {

namespace {

// The drawing helpers turn their arguments into renderer calls and keep nothing between calls.
// Overloads taking a number format it into a stack buffer and hand over to the text versions, as
// the palette panel does to the full one. Colour, alpha or alignment set on the way stays set for
// whatever is drawn next.
constexpr double kPi = 3.14159265358979323846;

int sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

void draw_circle_part(eng::Gfx& gfx, double cx, double cy, double radius, double sweep, double start_angle,
                      bool outline) {
  // Caught before the fmod below, which would turn 360 into 0 and draw nothing.
  if (sweep >= 360) {
    gfx.circle(cx, cy, radius, outline);
    return;
  }
  // Whole degrees, rounded down, so the rim never needs more than 360 vertices.
  const int n = int(std::floor(std::fmod(std::fabs(sweep), 360.0)));
  // A sweep under one degree floors to 0 and draws nothing; -90.5 gives n = 90 and s = -1.
  if (n <= 0) return;
  const int s = sweep > 0 ? 1 : -1;
  // Room for 362 points: n is at most 359, so the rim takes up to 360 and the centre one more.
  float xy[2 * 362];
  int count = 0;
  if (!outline) {
    xy[0] = float(cx);
    xy[1] = float(cy);
    count = 1;
  }
  // Both ends are included: a sweep of 90 makes 91 rim points.
  for (int k = 0; k <= n; ++k) {
    // Reduced to [0, 360) first, so sectors that meet at the same angle share bit-identical vertices.
    double a = std::fmod(start_angle + s * k, 360.0);
    if (a < 0) a += 360;
    a *= kPi / 180;
    xy[2 * count] = float(cx + radius * std::cos(a));
    // Minus, as y grows downwards: 90 degrees with cy 100 and radius 50 lands at y = 50.
    xy[2 * count + 1] = float(cy - radius * std::sin(a));
    ++count;
  }
  if (outline)
    gfx.line_strip(xy, count);
  else
    gfx.triangle_fan(xy, count);
}

void draw_frame(eng::Gfx& gfx, double x, double y, double width, double height, eng::Colour title_colour,
                eng::Colour body_colour, double alpha, double alpha_mult) {
  gfx.set_colour(body_colour);
  gfx.set_alpha(alpha * alpha_mult);
  gfx.rect(x, y, x + width, y + height);
  if (height >= 100 && !(title_colour == body_colour)) {
    gfx.set_colour(title_colour);
    // The band ignores alpha: with alpha 0.5 and alpha_mult 0.8 the body is drawn at 0.4, the band
    // at 0.8.
    gfx.set_alpha(alpha_mult);
    gfx.rect(x, y, x + width, y + 76);
  }
  gfx.set_alpha(1);
}

void draw_frame(eng::Gfx& gfx, double x, double y, double width, double height, const Globals& g) {
  draw_frame(gfx, x, y, width, height, g.c_scoreboard_b);
}

void draw_text_shadow(eng::Gfx& gfx, double x, double y, std::string_view text, double shadow_x, double shadow_y,
                      eng::Colour face, eng::Colour shadow, double scale) {
  int dx = int(std::lround(shadow_x)), dy = int(std::lround(shadow_y));
  gfx.set_colour(shadow);
  // Farthest copy first, stopping once either axis reaches 0: (3, 3) draws three copies, (3, 1)
  // one, (3, 0) none.
  while (dx != 0 && dy != 0) {
    gfx.text(x + dx, y + dy, text, scale, scale);
    dx -= sign(dx);
    dy -= sign(dy);
  }
  gfx.set_colour(face);
  gfx.text(x, y, text, scale, scale);
}

void draw_text_shadow(eng::Gfx& gfx, double x, double y, double value, double shadow_x, double shadow_y,
                      eng::Colour face, eng::Colour shadow, double scale) {
  char buf[32];
  draw_text_shadow(gfx, x, y, number_text(value, buf), shadow_x, shadow_y, face, shadow, scale);
}

eng::Colour outline_colour(eng::Colour c) {
  // Judged by the brightest channel alone, so pure blue counts as bright and gets black.
  return std::max({c.r, c.g, c.b}) < 128 ? eng::c_white : eng::c_black;
}

void draw_text_outline(eng::Gfx& gfx, double x, double y, std::string_view text, eng::Colour colour,
                       double wrap_width, std::optional<double> extra_sep) {
  const double sep = extra_sep ? *extra_sep + gfx.text_height(text) : -1;
  const double w = wrap_width < 0 ? -1 : wrap_width;
  gfx.set_colour(outline_colour(colour));
  for (int i = 1; i <= 2; ++i) {
    gfx.text(x - i, y, text, 1, 1, sep, w);
    gfx.text(x + i, y, text, 1, 1, sep, w);
    gfx.text(x, y - i, text, 1, 1, sep, w);
    gfx.text(x, y + i, text, 1, 1, sep, w);
  }
  gfx.set_colour(colour);
  gfx.text(x, y, text, 1, 1, sep, w);
  gfx.set_valign(eng::VAlign::Middle);
}

void draw_text_outline(eng::Gfx& gfx, double x, double y, double value, eng::Colour colour, double wrap_width,
                       std::optional<double> extra_sep) {
  char buf[32];
  draw_text_outline(gfx, x, y, number_text(value, buf), colour, wrap_width, extra_sep);
}

double next_power_of_2(double n) {
  const double m = std::fabs(n);
  // Doubling from 1, 5 ends at 8 and 8 stays 8; NaN fails the comparison at once and gives 1.
  double p = 1;
  while (p < m) p *= 2;
  return p;
}

}  // namespace tx
