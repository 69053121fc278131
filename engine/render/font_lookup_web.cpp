// Font faces found by family and style among the files shipped with the page, read by FreeType through SDL_ttf: a
// page has no fontconfig. The files keep their Debian paths, so the game's own fallback paths hold as well.
#include <SDL_ttf.h>
#include <dirent.h>
#include <strings.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/render/font_lookup.h"

namespace eng {

namespace {

constexpr const char* kShippedFonts = "/usr/share/fonts";

struct Face {
  std::string file, family, style;
};

bool is_font_file(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string ext = name.substr(dot);
  return strcasecmp(ext.c_str(), ".ttf") == 0 || strcasecmp(ext.c_str(), ".otf") == 0;
}

void collect(const std::string& dir, std::vector<std::string>& files) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    if (e->d_type == DT_DIR) collect(path, files);
    else if (is_font_file(name)) files.push_back(path);
  }
  ::closedir(d);
}

std::vector<Face> shipped_faces() {
  std::vector<std::string> files;
  collect(kShippedFonts, files);
  std::sort(files.begin(), files.end());  // the same pick whatever order the folder lists them in
  std::vector<Face> faces;
  if (TTF_Init() != 0) return faces;
  for (const std::string& f : files) {
    TTF_Font* font = TTF_OpenFont(f.c_str(), 12);
    if (!font) continue;
    const char* family = TTF_FontFaceFamilyName(font);
    const char* style = TTF_FontFaceStyleName(font);
    faces.push_back({f, family ? family : "", style ? style : ""});
    TTF_CloseFont(font);
  }
  TTF_Quit();
  return faces;
}

// The face of the family with that style, else the family's regular one, else any of it; "" without the family.
std::string match_one(const std::vector<Face>& faces, const FontQuery& q) {
  const Face* regular = nullptr;
  const Face* any = nullptr;
  for (const Face& f : faces) {
    if (q.family.empty() || strcasecmp(f.family.c_str(), q.family.c_str()) != 0) continue;
    const std::string& want = q.style.empty() ? std::string("Regular") : q.style;
    if (strcasecmp(f.style.c_str(), want.c_str()) == 0) return f.file;
    if (!regular && strcasecmp(f.style.c_str(), "Regular") == 0) regular = &f;
    if (!any) any = &f;
  }
  return regular ? regular->file : any ? any->file : std::string();
}

}  // namespace

void prepare_font_lookup() {}  // a handful of files, read when asked

std::vector<std::string> find_font_files(const std::vector<FontQuery>& queries) {
  const std::vector<Face> faces = shipped_faces();
  std::vector<std::string> out;
  for (const FontQuery& q : queries) out.push_back(match_one(faces, q));
  return out;
}

}  // namespace eng
