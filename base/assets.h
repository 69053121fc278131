// The game's asset numbers: images (fixed ids shared with stored settings), fonts and sounds.
#pragma once
#include <string>

namespace eng {
class World;
}

namespace tx {

enum Img : int {
  swf_ring = 0, swf_circle = 1, swf_square = 2, swf_clock = 3, swf_token = 4, swf_heart = 5, swf_lifesaver = 6,
  swf_time = 7, swf_pause = 8, swf_start = 9, swf_ok = 10, swf_title = 11, swf_sector = 12, swf_help_pu = 13,
  swf_text = 14, swf_bomb = 15, swf_play = 16, swf_button = 17, swf_switch_off = 18, swf_switch_on = 19,
  swf_help = 20, swf_podium = 21, swf_settings = 22, swf_exit = 23, swf_back = 24, swf_arrow = 25, swf_vorn = 26,
  swf_rate = 27, swf_share = 28, swf_contact_0 = 29, swf_contact_1 = 30, swf_contact_2 = 31, swf_contact_3 = 32,
  swf_list_local = 33, swf_list_global = 34, swf_reset = 35, swf_splash = 36, swf_daily = 37, swf_stats = 38,
  swf_tables = 39, kImageCount = 40
};

enum Fnt : int {
  fnt_tall = 0,       // HUD numbers
  fnt_lobster = 1,    // token values, list headings
  fnt_coolvetica = 2, // the draw token's "+", messages
  fnt_arial = 3,      // small labels
  fnt_heading = 4,    // titles and texts of frames, leaderboard letters
  fnt_button = 5,     // buttons, switches, labels, how-to texts, the text box
  fnt_list = 6,       // score list rows
  kFontCount = 7
};

// Sound asset numbers as the sound table lists them.
enum Snd : int {
  mus_game = 0, sfx_splash = 1, sfx_tick = 2, mus_menu = 3, sfx_click = 4, sfx_timeout = 10, sfx_clear = 11,
  sfx_ping = 12, sfx_play = 13, sfx_bonus = 14, sfx_tap = 16
};

// The folder of images and message files: the TOLLIX_ASSET_DIR environment variable when set (a packaged or
// relocated install, and tests that need a damaged copy), else the build's own folder.
std::string asset_dir();

// Registers every image, font and sound with the engine (nothing is loaded until first used).
void register_assets(eng::World& w);
// Whether an image id names one of the three token looks.
bool is_token_image(int id);

}  // namespace tx
