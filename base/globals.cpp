// The state dump's view of the globals: every global under its own name.
#include "base/globals.h"

#include <cmath>

#include "engine/render/gfx.h"

namespace tx {

// `c_row` is missing from this list because its colours need converting first; dump_globals adds
// it.
void Globals::dump_fields(nlohmann::json& out) const {
  ENG_DUMP(out, pallette, token_spr, vol_mus, vol_sfx, music, active, current_menu, times_loaded, games_played,
           max_level, inventory, mess, view_xorg, view_yorg, token_size, c_background, c_foreground, c_scoreboard_b,
           c_scoreboard_f, c_leaderboard_text, banner);
}

// The other layers write their fields into this same object, so a field name must not be used by
// two layers.
nlohmann::json dump_globals(const Globals& g) {
  nlohmann::json j;
  g.dump_fields(j);
  nlohmann::json rows = nlohmann::json::array();
  for (auto c : g.c_row) rows.push_back(eng::colour_hex(c));
  j["c_row"] = rows;
  return j;
}

}  // namespace tx

namespace tx {

void Obj::focus_extent(double& half_w, double& half_h) const {
  // Without a sprite or its description the extent stays 50 each way. Otherwise swf_button, 400 by
  // 100, at scale 0.5 gives 100 and 25; a mirrored sprite's negative scale counts as positive.
  half_w = half_h = 50;
  const eng::ImageDesc* d = sprite >= 0 ? world().gfx().image_desc(sprite) : nullptr;
  if (!d) return;
  half_w = d->width * std::fabs(image_xscale) / 2;
  half_h = d->height * std::fabs(image_yscale) / 2;
}

}  // namespace tx
