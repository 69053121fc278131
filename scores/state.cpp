// The scores' globals as the state dump shows them.
#include "scores/state.h"

#include "engine/core/dump_fields.h"

namespace tx::scores {

namespace {
// Turns the score state into JSON for the dump: plain fields go out by name, and each grid becomes
// an array of rows holding numbers or strings.
nlohmann::json grid_json(const eng::Grid& gr) {
  nlohmann::json rows = nlohmann::json::array();
  for (int y = 0; y < gr.height(); ++y) {
    nlohmann::json row = nlohmann::json::array();
    for (int x = 0; x < gr.width(); ++x) {
      const eng::Cell& c = gr.get(x, y);
      // A cell without a double must hold a string, since std::get throws on any other
      // alternative.
      if (const double* d = std::get_if<double>(&c)) row.push_back(*d);
      else row.push_back(std::get<std::string>(c));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}
}  // namespace

void State::dump_fields(nlohmann::json& out) const {
  ENG_DUMP(out, hs_lists, hs_elements, name, last_name, connected, daily_deal, daily_practice);
  // Created as arrays so that empty lists appear as [] and not null.
  nlohmann::json l = nlohmann::json::array(), gl = nlohmann::json::array();
  for (const auto& t : lhs) l.push_back(grid_json(t));
  for (const auto& t : ghs) gl.push_back(grid_json(t));
  out["lhs"] = l;
  out["ghs"] = gl;
  out["puhs"] = grid_json(puhs);
}

}  // namespace tx::scores
