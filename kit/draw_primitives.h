// Stateless drawing helpers on top of the engine renderer: partial discs, panels, shadowed and outlined text.
#pragma once
#include <optional>
#include <string_view>

#include "engine/render/gfx.h"
#include "engine/core/types.h"

namespace tx {

struct Globals;

// A sector of the disc (filled, or its open arc when outline is set) from start_angle over sweep degrees,
// counterclockwise when sweep is positive. A sweep of 360 or more is the full disc.
void draw_circle_part(eng::Gfx& gfx, double cx, double cy, double radius, double sweep, double start_angle,
                      bool outline);

// A panel: its body, and a 76-px title band across the top when it is at least 100 px high and the colours differ.
// Leaves alpha at 1 and the colour at the last one used.
void draw_frame(eng::Gfx& gfx, double x, double y, double width, double height, eng::Colour title_colour,
                eng::Colour body_colour = eng::rgb(0x808080), double alpha = 1, double alpha_mult = 1);
// The same with the palette's scoreboard colour as the title colour.
void draw_frame(eng::Gfx& gfx, double x, double y, double width, double height, const Globals& g);

// Text over a stepped shadow: one copy per pixel of the offset, while both axes still differ from the text.
// Offsets are whole pixels. Leaves the colour at the face colour.
void draw_text_shadow(eng::Gfx& gfx, double x, double y, std::string_view text, double shadow_x = 3,
                      double shadow_y = 3, eng::Colour face = eng::c_white, eng::Colour shadow = eng::rgb(0x808080),
                      double scale = 1);
void draw_text_shadow(eng::Gfx& gfx, double x, double y, double value, double shadow_x = 3, double shadow_y = 3,
                      eng::Colour face = eng::c_white, eng::Colour shadow = eng::rgb(0x808080), double scale = 1);

// White for dark text, black for bright text.
eng::Colour outline_colour(eng::Colour text_colour);

// Text with a two-pixel outline in outline_colour(colour). wrap_width < 0: no wrapping. With extra_sep the
// line spacing is extra_sep plus the text's height. Leaves the colour at `colour` and the vertical alignment
// at middle.
void draw_text_outline(eng::Gfx& gfx, double x, double y, std::string_view text, eng::Colour colour,
                       double wrap_width = -1, std::optional<double> extra_sep = std::nullopt);
void draw_text_outline(eng::Gfx& gfx, double x, double y, double value, eng::Colour colour, double wrap_width = -1,
                       std::optional<double> extra_sep = std::nullopt);

// The smallest power of two that is at least |n| (1 for |n| <= 1).
double next_power_of_2(double n);

}  // namespace tx
