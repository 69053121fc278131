// fontconfig's match for a family and style, kept only when the family is the one asked for.
#include "engine/font_lookup.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

namespace eng {

// Builds a fontconfig pattern from the family and optional style, lets fontconfig fill it in and
// match it, and returns the matched face's file path. An empty family, a failed initialisation or
// no match gives an empty string.
std::string find_font_file(const std::string& family, const std::string& style) {
  if (family.empty() || !FcInit()) return {};
  FcPattern* pat = FcPatternCreate();
  if (!pat) return {};
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  if (!style.empty()) FcPatternAddString(pat, FC_STYLE, reinterpret_cast<const FcChar8*>(style.c_str()));
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  FcPatternDestroy(pat);
  if (!match) return {};
  std::string file;
  // fontconfig answers with its nearest font, and a match may carry several family names, so one
  // equal name, ignoring case, is enough.
  bool same_family = false;
  FcChar8* s = nullptr;
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &s) == FcResultMatch; ++i)
    if (strcasecmp(reinterpret_cast<const char*>(s), family.c_str()) == 0) same_family = true;
  if (same_family && FcPatternGetString(match, FC_FILE, 0, &s) == FcResultMatch) file = reinterpret_cast<const char*>(s);
  FcPatternDestroy(match);
  return file;
}

}  // namespace eng
