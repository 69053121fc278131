// Asset registry: image files and touch shapes, font faces from Debian's font packages, sound files.
#include "base/assets.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "engine/audio.h"
#include "engine/gfx.h"
#include "engine/world.h"

namespace tx {

namespace {

struct ImageEntry {
  int id;
  const char* name;
  int w, h;
  bool disc;
};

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
    {swf_splash, "swf_splash", 100, 60, false},
};

struct FontEntry {
  int id;
  const char* files[3];  // first one found wins
  int size;
};

constexpr FontEntry kFonts[] = {
    {fnt_tall, {"/usr/share/fonts/opentype/bebas-neue/BebasNeue-Regular.otf",
                "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf", nullptr}, 56},
    {fnt_lobster, {"/usr/share/fonts/opentype/lobster/lobster.otf",
                   "/usr/share/fonts/truetype/liberation2/LiberationSerif-BoldItalic.ttf", nullptr}, 46},
    {fnt_coolvetica, {"/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Bold.otf",
                      "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf", nullptr}, 40},
    {fnt_arial, {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                 "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", nullptr}, 20},
    {fnt_heading, {"/usr/share/fonts/opentype/lobster/lobster.otf",
                   "/usr/share/fonts/truetype/liberation2/LiberationSerif-BoldItalic.ttf", nullptr}, 40},
    {fnt_button, {"/usr/share/fonts/opentype/league-spartan/LeagueSpartan-SemiBold.otf",
                  "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf", nullptr}, 28},
    {fnt_list, {"/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
                "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", nullptr}, 26},
};

constexpr int kSounds[] = {0, 1, 2, 3, 4, 10, 11, 12, 13, 14, 16};

bool exists(const char* p) {
  struct stat st{};
  return p && ::stat(p, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string asset_dir() {
  const char* env = std::getenv("TOLLIX_ASSET_DIR");
  return env && *env ? std::string(env) : std::string(TOLLIX_ASSET_DIR);
}

void register_assets(eng::World& w) {
  const std::string dir = asset_dir();
  for (const auto& e : kImages) {
    std::string file = dir + "/images/" + e.name + ".svg";
    if (!exists(file.c_str())) w.debug(std::string("Image missing: ") + e.name + ".svg");
    w.gfx().register_image(e.id, eng::ImageDesc{file, e.w, e.h, e.disc});
  }
  for (const auto& f : kFonts) {
    const char* found = nullptr;
    for (const char* c : f.files)
      if (exists(c)) {
        found = c;
        break;
      }
    if (!found) w.debug("Font missing for role " + std::to_string(f.id) + "; using the fallback face.");
    w.gfx().register_font(f.id, eng::FontDesc{found ? found : "", f.size});
  }
  const std::string snd = TOLLIX_SOUND_DIR;
  for (int n : kSounds) w.audio().register_sound(n, snd + "/snd_" + std::to_string(n) + ".wav");
}

bool is_token_image(int id) { return id == swf_token || id == swf_circle || id == swf_square; }

}  // namespace tx
