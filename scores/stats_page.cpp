// The statistics page: per game mode the games, best, recent average, sums and the chart of the last results;
// the daily streaks above them.
#include "scores/stats_page.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/render/gfx.h"
#include "kit/draw_primitives.h"
#include "base/messages.h"
#include "puzzle/modes.h"
#include "scores/daily.h"
#include "scores/play_stats.h"
#include "puzzle/state.h"

namespace tx {

namespace {

// The page loads one mode's figures into ready-made strings and a list of results, then draws only
// from those. Creating the page and turning it both set mode first and end in fill, which keeps
// heading, values and chart in step with each other. The arrow buttons wait for their press to
// end, find the page in the world and call turn.
std::string whole(double v) { return std::to_string(static_cast<long long>(std::floor(v + 0.5))); }

}  // namespace

void stats_page::on_create() {
  // The mode is used as an offset into the messages, so it is made whole and kept within the known
  // modes.
  mode = std::clamp(std::floor(puzzle::state(world()).game_mode), 0.0, double(kModeCount - 1));
  fill();
}

void stats_page::turn(int by) {
  // Adding kModeCount keeps the dividend from going negative: a step of -1 from mode 0 gives the
  // last mode, where fmod alone would give -1.
  mode = std::fmod(mode + by + kModeCount, double(kModeCount));
  fill();
}

// Made when the page opens or turns, never per frame.
void stats_page::fill() {
  eng::World& w = world();
  const ModeStats s = load_mode_stats(w, int(mode));
  const Streak streak = streak_of(played_deals(w), today_deal(w));
  heading = msg(w, Msg::first_mode_name + int(mode));
  // The order must match that of values below, and the two streaks must stay at 4 and 5, where
  // on_draw puts its gap.
  const Msg names[] = {Msg::stats_games,  Msg::stats_best,   Msg::stats_average,
                       Msg::stats_sums,   Msg::stats_streak, Msg::stats_longest};
  for (size_t i = 0; i < labels.size(); ++i) labels[i] = msg(w, names[i]);
  values = {whole(s.games), whole(s.best), whole(average_of_last(s, 10)), whole(s.sums),
            std::to_string(streak.current), std::to_string(streak.longest)};
  chart = s.last;
}

void stats_page::on_draw() {
  eng::World& w = world();
  eng::Gfx& gr = gfx();
  const Globals& gl = g();
  const eng::View& v = w.view;
  // Portrait: the figures, then the chart under them; landscape: side by side.
  const bool wide = v.w > v.h;
  const double left = v.x + 60, right = wide ? v.x + v.w / 2 - 30 : v.x + v.w - 60;
  double y = v.y + 130;
  gr.set_font(fnt_heading);
  gr.set_halign(eng::HAlign::Left);
  gr.set_valign(eng::VAlign::Top);
  draw_text_shadow(gr, left, y, heading, 2, 2, gl.c_foreground, gl.c_scoreboard_b);
  y += 70;
  gr.set_font(fnt_button);
  for (size_t i = 0; i < labels.size(); ++i) {
    // The daily streaks belong to no mode: a gap sets them apart.
    if (i == 4) y += 20;
    gr.set_colour(gl.c_foreground);
    gr.set_halign(eng::HAlign::Left);
    gr.text(left, y, labels[i]);
    gr.set_halign(eng::HAlign::Right);
    gr.set_colour(gl.c_row[2]);
    gr.text(right, y, values[i]);
    y += 48;
  }
  const double cx1 = wide ? v.x + v.w / 2 + 30 : left, cx2 = v.x + v.w - 60;
  // In portrait the rows end at v.y + 130 + 70 + 6 * 48 + 20 = v.y + 508, so the panel starts at
  // v.y + 568. It is at most 260 high and stops 150 above the view's lower edge.
  const double cy1 = wide ? v.y + 200 : y + 60, cy2 = std::min(cy1 + 260, v.y + v.h - 150);
  chart_top_ = cy1;
  gr.set_font(fnt_button);
  gr.set_halign(eng::HAlign::Left);
  gr.set_colour(gl.c_foreground);
  gr.text(cx1, cy1 - 44, msg(w, chart.empty() ? Msg::stats_none : Msg::stats_last));
  gr.set_alpha(0.18);
  gr.round_rect(cx1, cy1, cx2, cy2, 12);
  gr.set_alpha(1);
  // Leaves before max_element, whose result for an empty range must not be dereferenced.
  if (chart.empty()) return;
  const double top = *std::max_element(chart.begin(), chart.end());
  // Divided by the capacity, not by the results present, so bars keep their width and a short
  // history fills from the left.
  const double slot = (cx2 - cx1 - 16) / kStatsKept;
  for (size_t i = 0; i < chart.size(); ++i) {
    // Heights are relative to the best result shown: in a panel of 260, half of the best gives 122
    // of 244 pixels. If the best is 0, each bar is the 2 pixel stub set below.
    const double h = top > 0 ? (cy2 - cy1 - 16) * chart[i] / top : 0;
    const double x = cx1 + 8 + slot * double(i);
    // The newest result in the accent colour.
    gr.set_colour(i + 1 == chart.size() ? gl.c_row[4] : gl.c_row[0]);
    gr.rect(x + 1, cy2 - 8 - std::max(2.0, h), x + slot - 2, cy2 - 8);
  }
}

void stats_page::dump_fields(nlohmann::json& out) const { ENG_DUMP(out, mode, heading, labels, values, chart); }

void stats_next::on_create() {
  g_rb::on_create();
  icon = swf_arrow;
}

void stats_next::on_step() {
  g_rb::on_step();
  if (!truth(ended)) return;
  // Cleared at once, so one press turns one page.
  ended = 0;
  if (stats_page* p = world().first<stats_page>()) p->turn(1);
}

void stats_back::on_create() {
  g_rb::on_create();
  icon = swf_arrow;
  image_angle = 180;
}

void stats_back::on_step() {
  g_rb::on_step();
  if (!truth(ended)) return;
  ended = 0;
  if (stats_page* p = world().first<stats_page>()) p->turn(-1);
}

}  // namespace tx
