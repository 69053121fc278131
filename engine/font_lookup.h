// Font faces found by family and style through fontconfig.
#pragma once
#include <string>

namespace eng {

// The file of the installed face of this family closest to the style (e.g. "Bold", "SemiBold"); "" when no
// face of that family is installed (fontconfig's nearest other family is not taken).
std::string find_font_file(const std::string& family, const std::string& style);

}  // namespace eng
