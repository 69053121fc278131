// Asset registry: image files and touch shapes, font faces from Debian's font packages, sound files.
#include "base/assets.h"


#include <cstdlib>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/storage/desktop_dirs.h"
#include "engine/render/font_lookup.h"
#include "engine/render/gfx.h"
#include "engine/storage/storage.h"
#include "engine/core/world.h"

namespace tx {

namespace {

// One image: `name` is the file's stem under images/, `w` and `h` are the unscaled size, from
// which Obj::focus_extent also works, and `disc` chooses a round touch shape over a rectangular
// one.
struct ImageEntry {
  int id;
  const char* name;
  int w, h;
  bool disc;
};

// Every id below kImageCount has a row here. A new image needs its id in Img, a higher
// kImageCount, a row and an .svg file of the same name. Rows are registered by id, so their order
// does not matter.
constexpr ImageEntry kImages[] = {
    {swf_ring, "swf_ring", 100, 100, true},           {swf_circle, "swf_circle", 100, 100, true},
    {swf_square, "swf_square", 100, 100, false},      {swf_clock, "swf_clock", 80, 80, true},
    {swf_token, "swf_token", 100, 100, true},         {swf_heart, "swf_heart", 90, 90, true},
    {swf_lifesaver, "swf_lifesaver", 80, 80, true},   {swf_time, "swf_time", 80, 80, true},
    {swf_pause, "swf_pause", 80, 80, true},           {swf_start, "swf_start", 80, 80, true},
    {swf_ok, "swf_ok", 80, 80, true},                 {swf_title, "swf_title", 100, 18, false},
    {swf_sector, "swf_sector", 100, 100, false},      {swf_help_pu, "swf_help_pu", 80, 80, true},
    {swf_text, "swf_text", 100, 100, true},           {swf_bomb, "swf_bomb", 80, 80, true},
    {swf_play, "swf_play", 100, 100, true},           {swf_button, "swf_button", 400, 100, false},
    {swf_switch_off, "swf_switch_off", 120, 60, false}, {swf_switch_on, "swf_switch_on", 120, 60, false},
    {swf_help, "swf_help", 80, 80, true},             {swf_podium, "swf_podium", 80, 80, true},
    {swf_settings, "swf_settings", 80, 80, true},     {swf_exit, "swf_exit", 80, 80, true},
    {swf_back, "swf_back", 80, 80, true},             {swf_arrow, "swf_arrow", 80, 80, true},
    {swf_vorn, "swf_vorn", 80, 80, true},             {swf_rate, "swf_rate", 80, 80, true},
    {swf_share, "swf_share", 80, 80, true},           {swf_contact_0, "swf_contact_0", 80, 80, true},
    {swf_contact_1, "swf_contact_1", 80, 80, true},   {swf_contact_2, "swf_contact_2", 80, 80, true},
    {swf_contact_3, "swf_contact_3", 80, 80, true},   {swf_list_local, "swf_list_local", 80, 80, true},
    {swf_list_global, "swf_list_global", 80, 80, true}, {swf_reset, "swf_reset", 80, 80, true},
    {swf_splash, "swf_splash", 100, 60, false},       {swf_daily, "swf_daily", 80, 80, true},
    {swf_stats, "swf_stats", 80, 80, true},           {swf_tables, "swf_tables", 80, 80, true},
};

// One font role: the face wanted, the files to fall back on and the size. Roles may share a face,
// as fnt_lobster at 46 and fnt_heading at 40 do.
struct FontEntry {
  int id;
  const char* family;  // looked up through fontconfig first
  const char* style;
  const char* files[2];  // Debian's paths when fontconfig does not know the family; first one found wins
  int size;
};

constexpr FontEntry kFonts[] = {
    {fnt_tall, "Bebas Neue", "Regular", {"/usr/share/fonts/opentype/bebas-neue/BebasNeue-Regular.otf",
                                         "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"}, 56},
    {fnt_lobster, "Lobster Two", "Bold Italic", {"/usr/share/fonts/opentype/lobster/lobster.otf",
                   "/usr/share/fonts/truetype/liberation2/LiberationSerif-BoldItalic.ttf"}, 46},
    {fnt_coolvetica, "League Spartan", "Bold", {"/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Bold.otf",
                      "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"}, 40},
    {fnt_arial, "Liberation Sans", "Regular", {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                 "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}, 20},
    {fnt_heading, "Lobster Two", "Bold Italic", {"/usr/share/fonts/opentype/lobster/lobster.otf",
                   "/usr/share/fonts/truetype/liberation2/LiberationSerif-BoldItalic.ttf"}, 40},
    {fnt_button, "League Spartan", "SemiBold", {"/usr/share/fonts/opentype/league-spartan/LeagueSpartan-SemiBold.otf",
                  "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"}, 28},
    {fnt_list, "Liberation Sans", "Bold", {"/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
                "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}, 26},
};

// The same numbers as in Snd, gaps included. The number makes the file name, so 10 is snd_10 with
// the build's sound extension; a new sound must be added in both places.
constexpr int kSounds[] = {0, 1, 2, 3, 4, 10, 11, 12, 13, 14, 16};

// An installed tree keeps the data in share/tollix beside bin/; the build tree uses the sources' folder.
struct DataDirs {
  // Kept apart because the sounds may come from another place than the images and messages.
  std::string assets, sounds;
};

// Looked up on every call: tests point TOLLIX_ASSET_DIR elsewhere while the program runs.
DataDirs data_dirs() {
  const std::string exe = eng::executable_dir();
  // Cuts the last folder off the program's path: /usr/bin gives /usr/share/tollix. A path without
  // a slash gives an empty string, which counts as not installed.
  const size_t up = exe.rfind('/');
  const std::string installed = up == std::string::npos ? std::string() : exe.substr(0, up) + "/share/tollix";
  // The message file marks a real installation; a share/tollix folder without it is ignored.
  const bool has_installed = !installed.empty() && eng::file_exists(installed + "/english.ini");
  DataDirs d;
  const char* env = std::getenv("TOLLIX_ASSET_DIR");
  // A variable that is set but empty counts as unset. A folder named by it is taken without a look
  // inside, so a wrong one shows up as missing files in the debug log.
  if (env && *env) d.assets = env;
  else if (has_installed) d.assets = installed;
  else d.assets = TOLLIX_ASSET_DIR;
  // One sound file decides for the whole set. An override folder that holds only images and
  // messages thus still gets the installed or built sounds.
  if (eng::file_exists(d.assets + "/sounds/snd_0" TOLLIX_SOUND_EXT)) d.sounds = d.assets + "/sounds";
  else if (has_installed) d.sounds = installed + "/sounds";
  else d.sounds = TOLLIX_SOUND_DIR;
  return d;
}

// Asks for all the faces in one call and reads the answers by index, so `queries` must keep the
// order of kFonts.
void register_fonts(eng::World& w) {
  std::vector<eng::FontQuery> queries;
  for (const auto& f : kFonts) queries.push_back({f.family, f.style});
  const std::vector<std::string> faces = eng::find_font_files(queries);
  for (size_t i = 0; i < std::size(kFonts); ++i) {
    const FontEntry& f = kFonts[i];
    std::string found = faces[i];
    // Tried only while nothing is found: a fontconfig match wins over both paths, and the first
    // path over the second.
    for (const char* c : f.files)
      if (found.empty() && eng::file_exists(c)) found = c;
    // The role is registered even with an empty path, so it keeps its number and size.
    if (found.empty()) w.debug("Font missing for role " + std::to_string(f.id) + "; using the fallback face.");
    w.gfx().register_font(f.id, eng::FontDesc{found, f.size});
  }
}

}  // namespace

std::string asset_dir() { return data_dirs().assets; }

// Missing files are logged and still registered, so a damaged data folder does not stop the
// start-up. The folders are worked out once here, so images and sounds come from one reading of
// the environment.
void register_assets(eng::World& w) {
  const DataDirs dirs = data_dirs();
  const std::string& dir = dirs.assets;
  w.debug("Data folder: " + dir);
  if (!w.gfx().set_window_icon(dir + "/icon.svg")) w.debug("Window icon missing: icon.svg");
  for (const auto& e : kImages) {
    std::string file = dir + "/images/" + e.name + ".svg";
    if (!eng::file_exists(file)) w.debug(std::string("Image missing: ") + e.name + ".svg");
    w.gfx().register_image(e.id, eng::ImageDesc{file, e.w, e.h, e.disc});
  }
  // The font search is put off until the engine asks for it. The callback holds the world by
  // reference, so the world must still exist when it runs.
  w.gfx().register_fonts_later([&w] { register_fonts(w); });
  const std::string& snd = dirs.sounds;
  for (int n : kSounds) {
    const std::string name = "snd_" + std::to_string(n) + TOLLIX_SOUND_EXT;
    const std::string file = snd + "/" + name;
    if (!eng::file_exists(file)) w.debug("Sound missing: " + name);
    w.audio().register_sound(n, file);
  }
}

// init_globals checks the stored token look with this; a new look that is not added here would be
// turned back to swf_token at the next start.
bool is_token_image(int id) { return id == swf_token || id == swf_circle || id == swf_square; }

}  // namespace tx
