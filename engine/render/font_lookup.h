// Font faces found by family and style through fontconfig.
#pragma once
#include <string>
#include <vector>

namespace eng {

struct FontQuery {
  std::string family;
  std::string style;  // e.g. "Bold", "SemiBold"; empty: the family's regular face
};

// For each query, the file of the installed face of that family closest to the style; "" when no face of that
// family is installed (fontconfig's nearest other family is not taken). One fontconfig set-up serves them all
// and is released before returning.
std::vector<std::string> find_font_files(const std::vector<FontQuery>& queries);

// Starts reading fontconfig's configuration and font list on a thread of its own, for the next find_font_files to
// take instead of reading it then: the reading takes longer than a frame.
void prepare_font_lookup();

}  // namespace eng
