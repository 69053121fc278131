// The state dump's view of the globals: every global under its own name.
#include "base/globals.h"

#include <cmath>

#include "engine/gfx.h"

namespace tx {

namespace {
nlohmann::json grid_json(const eng::Grid& gr) {
  nlohmann::json rows = nlohmann::json::array();
  for (int y = 0; y < gr.height(); ++y) {
    nlohmann::json row = nlohmann::json::array();
    for (int x = 0; x < gr.width(); ++x) {
      const eng::Cell& c = gr.get(x, y);
      if (const double* d = std::get_if<double>(&c)) row.push_back(*d);
      else row.push_back(std::get<std::string>(c));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}
}  // namespace

nlohmann::json dump_globals(const Globals& g) {
  using eng::colour_hex;
  nlohmann::json j;
  j["pallette"] = g.pallette;
  j["token_spr"] = g.token_spr;
  j["vol_mus"] = g.vol_mus;
  j["vol_sfx"] = g.vol_sfx;
  j["value_to_reach"] = g.value_to_reach;
  j["game_mode"] = g.game_mode;
  j["extra_data"] = g.extra_data;
  j["music"] = g.music;
  j["page"] = g.page;
  j["active"] = g.active;
  j["current_menu"] = g.current_menu;
  j["connected"] = g.connected;
  j["times_loaded"] = g.times_loaded;
  j["games_played"] = g.games_played;
  j["max_level"] = g.max_level;
  j["inventory"] = g.inventory;
  j["score"] = g.score;
  j["lives"] = g.lives;
  j["mess"] = g.mess;
  j["view_xorg"] = g.view_xorg;
  j["view_yorg"] = g.view_yorg;
  j["token_size"] = g.token_size;
  j["c_background"] = colour_hex(g.c_background);
  j["c_foreground"] = colour_hex(g.c_foreground);
  j["c_scoreboard_b"] = colour_hex(g.c_scoreboard_b);
  j["c_scoreboard_f"] = colour_hex(g.c_scoreboard_f);
  j["c_leaderboard_text"] = colour_hex(g.c_leaderboard_text);
  nlohmann::json rows = nlohmann::json::array();
  for (auto c : g.c_row) rows.push_back(colour_hex(c));
  j["c_row"] = rows;
  j["hs_lists"] = g.hs_lists;
  j["hs_elements"] = g.hs_elements;
  nlohmann::json l = nlohmann::json::array(), gl = nlohmann::json::array();
  for (const auto& t : g.lhs) l.push_back(grid_json(t));
  for (const auto& t : g.ghs) gl.push_back(grid_json(t));
  j["lhs"] = l;
  j["ghs"] = gl;
  j["puhs"] = grid_json(g.puhs);
  j["name"] = g.name;
  j["last_name"] = g.last_name;
  j["banner"] = g.banner;
  j["inter_count"] = g.inter_count;
  j["bannerId"] = g.bannerId;
  j["interLoading"] = g.interLoading;
  j["playerID"] = g.playerID;
  j["prev_games"] = g.prev_games;
  j["act_games"] = g.act_games;
  return j;
}

}  // namespace tx

namespace tx {

void Obj::focus_extent(double& half_w, double& half_h) const {
  half_w = half_h = 50;
  const eng::ImageDesc* d = sprite >= 0 ? world().gfx().image_desc(sprite) : nullptr;
  if (!d) return;
  half_w = d->width * std::fabs(image_xscale) / 2;
  half_h = d->height * std::fabs(image_yscale) / 2;
}

}  // namespace tx
