// Text helpers: greedy word wrap to a pixel width, left padding, and escaping "#" in typed text.
#pragma once
#include <string>
#include <string_view>

namespace eng {
class Gfx;
}

namespace tx {

// The text with spaces turned into "#" line breaks so that every line, measured in the gfx's current font,
// fits the width where it can; a word wider than the width stays whole on its own line.
std::string string_width_wrap(eng::Gfx& gfx, std::string_view text, double width);
// The same into `out`, whose storage is reused: per-frame callers allocate nothing once it has grown.
void string_width_wrap(eng::Gfx& gfx, std::string_view text, double width, std::string& out);

// Exactly `length` characters: the pad text repeated on the left, or the text cut at its end when longer.
std::string string_lpad(std::string_view value_text, int length, std::string_view pad);
// Whole numbers as their digits, others with two decimals.
std::string string_lpad(double value, int length, std::string_view pad);

// Every "#" becomes "\#", so a typed "#" is drawn as itself and not as a line break.
std::string textbox_value_to_screen(std::string_view text);

// The plain text form of a number into buf (whole numbers as digits, others with two decimals).
std::string_view number_text(double value, char (&buf)[32]);

}  // namespace tx
