// Characters a leaderboard name may not carry, shared by the game and the service.
#include "name_text.h"

#include <utf8proc.h>

namespace {

// Calls `each(code_point, bytes)` for every piece of `text`: a decoded code
// point, or a single byte that is not well-formed UTF-8 (code point -1).
template <typename Each>
void walk(std::string_view text, Each each) {
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    utf8proc_int32_t cp = -1;
    utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
    if (n <= 0) {
      n = 1;
      cp = -1;
    }
    each(cp, std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(n)));
    p += n;
    left -= n;
  }
}

}  // namespace

bool is_format_character(char32_t code_point) {
  return utf8proc_codepoint_valid(static_cast<utf8proc_int32_t>(code_point)) &&
         utf8proc_category(static_cast<utf8proc_int32_t>(code_point)) == UTF8PROC_CATEGORY_CF;
}

bool has_format_character(std::string_view text) {
  bool found = false;
  walk(text, [&](utf8proc_int32_t cp, std::string_view) {
    if (cp >= 0 && is_format_character(static_cast<char32_t>(cp))) found = true;
  });
  return found;
}

std::string without_format_characters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  walk(text, [&](utf8proc_int32_t cp, std::string_view bytes) {
    if (cp < 0 || !is_format_character(static_cast<char32_t>(cp))) out.append(bytes);
  });
  return out;
}
