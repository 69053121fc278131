// The score list: one local or online table, its rows drawn into a canvas only when the shown part changes.
#include "scores/scorelist.h"

#include <algorithm>
#include <cmath>

#include "engine/render/gfx.h"
#include "engine/core/world.h"
#include "puzzle/modes.h"
#include "kit/draw_primitives.h"
#include "kit/text_utils.h"
#include "scores/hiscores.h"
#include "scores/scroll.h"
#include "base/limit_var.h"
#include "base/messages.h"
#include "scores/state.h"
#include "puzzle/state.h"

namespace tx {

namespace {

constexpr double kNameWidth = 300;
constexpr double kHeadingScale = 0.8;
constexpr double kHeadHeight = 75;  // the frame reaches this far above the list

// src at opacity a over dst, as the renderer blends.
eng::Colour blend(eng::Colour src, double a, eng::Colour dst) {
  const auto mix = [a](uint8_t s, uint8_t d) { return uint8_t(std::lround(s * a + d * (1 - a))); };
  return eng::Colour{mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b)};
}

void drop_last_char(std::string& s) {
  if (s.empty()) return;
  size_t n = s.size() - 1;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  s.erase(n);
}

}  // namespace

void scorelist::on_create() {
  g_reubicable::on_create();
  x_centered = 1;
  game_mode = double(int(mode_row(puzzle::state(world()).game_mode).scores_shown));
  list = 0;
  prev_offset = -1;
  global_connection = scores::state(world()).connected;
  place();
  layout();
  auto* s = world().create<tx::scroll>(list_left, list_top);
  s->width = list_w;
  s->height = list_h;
  s->ctrl = 1;
  s->ctrl_col = g().c_foreground;
  scroll = s->id();
}

tx::scroll* scorelist::area() const {
  eng::Instance* s = world().find(scroll);
  return s && s->is<tx::scroll>() ? static_cast<tx::scroll*>(s) : nullptr;
}

void scorelist::scroll_to_top() {
  if (tx::scroll* s = area()) {
    s->x_offset = s->y_offset = 0;
    s->momentum = s->momentum2 = 0;
  }
}

void scorelist::layout() {
  const eng::View& v = world().view;
  list_w = v.w - 50;
  list_h = limit_var(290 + (v.h - 640), 380, 290);
  list_left = x - list_w / 2;
  list_top = v.y + std::trunc(v.h / 2) - std::trunc(list_h / 2);
  if (v.h > v.w && truth(g().banner)) list_top -= 100;
  y = list_top;
  max_values = truth(list) ? 99 : 10;
  if (tx::scroll* s = area()) {
    s->x = list_left;
    s->y = list_top;
    s->width = list_w;
    s->height = list_h;
  }
}

void scorelist::on_step() {
  place();
  layout();
}

bool scorelist::focusable() const {
  const tx::scroll* s = area();
  return visible && truth(list) && s && s->max_y_scroll > 0;
}

bool scorelist::focus_key(eng::Key k) {
  tx::scroll* s = area();
  if (!s || s->max_y_scroll <= 0) return false;
  const double page = std::max(row_h_, std::floor(list_h / row_h_) * row_h_);
  double to = s->y_offset;
  switch (k) {
    case eng::Key::Up: to -= row_h_; break;
    case eng::Key::Down: to += row_h_; break;
    case eng::Key::PageUp: to -= page; break;
    case eng::Key::PageDown: to += page; break;
    case eng::Key::Home: to = 0; break;
    case eng::Key::End: to = s->max_y_scroll; break;
    default: return false;
  }
  to = std::clamp(to, 0.0, s->max_y_scroll);
  const bool arrow = k == eng::Key::Up || k == eng::Key::Down;
  if (arrow && to == s->y_offset) return false;
  s->y_offset = to;
  s->momentum = s->momentum2 = 0;  // a fling under way would carry it on past the row asked for
  return true;
}

double scorelist::offset() const {
  const tx::scroll* s = area();
  return s ? s->y_offset : 0;
}

bool scorelist::needs_redraw() const {
  const scores::State& ss = scores::state(world());
  if (!gfx().canvas_exists(canvas) || list_w != drawn_w_ || list_h != drawn_h_ || prev_offset == -1 ||
      !(under_colour() == drawn_body_))
    return true;
  if (!truth(list)) return false;
  if (ss.connected != global_connection) return true;
  const double off = offset();
  // The message keeps the list at the top: any scrolling redraws it there.
  if (ss.connected != 1) return off != prev_offset;
  const int first = int(std::trunc(off / row_h_)), last = int(std::trunc((off + list_h) / row_h_));
  return first < window_first_ || std::min(last, int(max_values) - 1) >= window_first_ + window_rows_;
}

const scorelist::RowText& scorelist::row_text(int i) {
  RowText& r = rows_[size_t(i)];
  if (r.valid) return r;
  const scores::State& ss = scores::state(world());
  const size_t t = size_t(get_table_number(game_mode));
  const std::vector<eng::Grid>& tables = truth(list) ? ss.ghs : ss.lhs;
  static const eng::Grid kEmpty;
  const eng::Grid& tb = t < tables.size() ? tables[t] : kEmpty;
  r.raw_name = tb.text(kColName, i);
  r.score_value = tb.real(kColScore, i);
  r.rank = string_lpad(double(i + 1), 2, "0");
  r.score = string_lpad(r.score_value, 7, "0");
  r.extra = format_extra_data(game_mode, tb.real(kColExtra, i));
  // Names are drawn with "#" escaped: a "#" typed or sent by the service must not break the row in two.
  std::string n = r.raw_name;
  r.name = textbox_value_to_screen(n);
  while (!n.empty() && gfx().text_width(r.name) > kNameWidth) {
    drop_last_char(n);
    r.name = textbox_value_to_screen(n);
  }
  r.valid = true;
  return r;
}

void scorelist::free_canvas(eng::Gfx& gr, int& id) {
  if (id >= 0 && gr.canvas_exists(id)) gr.canvas_free(id);
  id = -1;
}

void scorelist::redraw() {
  eng::Gfx& gr = gfx();
  Globals& gl = g();
  scores::State& ss = scores::state(world());
  // The list's own width, twice its height: rounding up to powers of two would more than double what it keeps.
  const int cw = int(std::ceil(list_w)), ch = int(std::ceil(2 * list_h));
  const bool lost = !gr.canvas_exists(canvas);
  if (lost || cw != canvas_w_ || ch != canvas_h_) {
    free_canvas(gr, canvas);
    canvas = gr.canvas_create(cw, ch);
    canvas_w_ = cw;
    canvas_h_ = ch;
    if (canvas < 0) return;
  }
  const double table = get_table_number(game_mode);
  // Only a change of offset keeps the row texts; anything else may have changed the rows themselves.
  const bool same_rows = !lost && prev_offset != -1 && ss.connected == global_connection && cached_list_ == list &&
                         cached_table_ == table;
  if (!same_rows) {
    for (RowText& r : rows_) r.valid = false;
    cached_list_ = list;
    cached_table_ = table;
  }
  gr.set_font(font);
  row_h_ = std::max(1.0, gr.text_height("0"));
  drawn_body_ = under_colour();
  // The frame's body, #808080 at opacity 0.5, over what lies under the list.
  body_ = blend(eng::rgb(0x808080), 0.5, drawn_body_);
  tx::scroll* s = area();
  double off = offset();
  gr.canvas_target(canvas);
  gr.canvas_clear(body_, 1);
  gr.set_font(font);
  marked_ = -1;
  if (truth(list) && ss.connected != 1) {
    if (s) s->y_offset = 0;
    off = 0;
    window_first_ = 0;
    window_rows_ = 0;
    const std::string& m = msg(world(), Msg::leaderboard_unavailable);
    if (message_src_ != m || message_w_ != list_w) {
      message_src_ = m;
      message_w_ = list_w;
      string_width_wrap(gr, m, list_w, message_);
    }
    gr.set_halign(eng::HAlign::Center);
    gr.set_valign(eng::VAlign::Middle);
    draw_text_shadow(gr, list_w / 2, 90, message_, 2, 2, gl.c_scoreboard_f, gl.c_background);
  } else {
    draw_rows(off);
  }
  gr.canvas_reset_target();
  gr.set_halign(eng::HAlign::Center);
  gr.set_valign(eng::VAlign::Top);
  prev_offset = off;
  global_connection = ss.connected;
  drawn_w_ = list_w;
  drawn_h_ = list_h;
  // When every row fits, nothing scrolls.
  if (s) s->max_y_scroll = std::max(0.0, max_values * row_h_ - list_h);
  ++redraws_;
}

void scorelist::draw_rows(double off) {
  eng::Gfx& gr = gfx();
  const Globals& gl = g();
  const puzzle::State& ps = puzzle::state(world());
  const scores::State& ss = scores::state(world());
  window_rows_ = int(canvas_h_ / row_h_);
  window_first_ = 0;
  if (truth(list)) {
    // The rows in view in the middle of the window, so scrolling either way stays inside it for a while.
    const int first = int(std::trunc(off / row_h_));
    const int in_view = int(std::ceil(list_h / row_h_)) + 1;
    window_first_ = std::max(0, first - (window_rows_ - in_view) / 2);
  }
  const int end = std::min({window_first_ + window_rows_, truth(list) ? int(max_values) : kLocalRows,
                            int(max_values), int(rows_.size())});
  const eng::Colour band = blend(eng::c_white, 0.6, body_);  // a white band at opacity 0.6
  gr.set_valign(eng::VAlign::Top);
  for (int i = window_first_; i < end; ++i) {
    const RowText& r = row_text(i);
    if (r.score_value < 0) continue;
    const double ry = (i - window_first_) * row_h_;
    if (i % 2 == 1) {
      gr.set_colour(band);
      gr.rect(0, ry, canvas_w_, ry + row_h_);
    }
    eng::Colour c = gl.c_leaderboard_text;
    if (marked_ < 0 && r.score_value > 0 && r.score_value == ps.score && r.raw_name == ss.last_name) {
      c = gl.c_row[0];
      marked_ = i;
    }
    gr.set_halign(eng::HAlign::Left);
    draw_text_shadow(gr, 5, ry, r.rank, 2, 2, c, gl.c_background);
    draw_text_shadow(gr, 65, ry, r.name, 2, 2, c, gl.c_background);
    gr.set_halign(eng::HAlign::Right);
    draw_text_shadow(gr, list_w - 20, ry, r.score, 2, 2, c, gl.c_background);
    gr.set_halign(eng::HAlign::Center);
    draw_text_shadow(gr, 110 + (list_w - 100) / 2, ry, r.extra, 2, 2, c, gl.c_background);
  }
}

eng::Colour scorelist::under_colour() const {
  eng::World& w = world();
  const eng::SceneDesc& d = w.scene_desc(w.scene());
  return d.show_background ? d.background : eng::c_black;
}

// The frame's title band and the column headings: they change only with the width, the mode and the palette.
void scorelist::draw_head_canvas() {
  eng::Gfx& gr = gfx();
  const Globals& gl = g();
  const HeadLook look{list_w, game_mode, gl.c_row[2], gl.c_leaderboard_text, gl.c_background};
  if (look == head_look_ && gr.canvas_exists(head_canvas_)) return;
  free_canvas(gr, head_canvas_);
  head_canvas_ = gr.canvas_create(int(std::ceil(list_w)), int(kHeadHeight));
  head_look_ = look;
  if (head_canvas_ < 0) return;
  gr.canvas_target(head_canvas_);
  gr.canvas_clear(gl.c_row[2], 1);
  gr.set_font(fnt_lobster);
  gr.set_alpha(1);
  gr.set_valign(eng::VAlign::Middle);
  const auto heading = [&](double hx, std::string_view t) {
    draw_text_shadow(gr, hx, 40, t, 2, 2, gl.c_leaderboard_text, gl.c_background, kHeadingScale);
  };
  gr.set_halign(eng::HAlign::Center);
  heading(20, "\\#");
  heading(125, msg(world(), Msg::name_heading));
  heading(100 + (list_w - 100) / 2, msg(world(), mode_row(game_mode).extra_label));
  gr.set_halign(eng::HAlign::Right);
  heading(list_w - 25, msg(world(), Msg::score_heading));
  gr.set_halign(eng::HAlign::Center);
  gr.set_valign(eng::VAlign::Top);
  gr.canvas_reset_target();
}

void scorelist::on_draw() {
  if (needs_redraw()) redraw();
  draw_head_canvas();
  eng::Gfx& gr = gfx();
  if (gr.canvas_exists(head_canvas_))
    gr.canvas_draw_part(head_canvas_, 0, 0, int(list_w), int(kHeadHeight), list_left, list_top - kHeadHeight);
  if (!gr.canvas_exists(canvas)) return;
  // The window's rows shifted by the offset; rows outside it are never in view (needs_redraw saw to that).
  const int src_top = int(std::lround(offset() - window_first_ * row_h_));
  gr.canvas_draw_part(canvas, 0, src_top, int(list_w), int(list_h), list_left, list_top);
}

void scorelist::on_destroy() {
  eng::Gfx& gr = gfx();
  free_canvas(gr, canvas);
  free_canvas(gr, head_canvas_);
  if (tx::scroll* s = area()) s->destroy();
  scroll = -1;
}

scorelist::~scorelist() {
  // Dropped by a scene change the removal handler does not run; the canvases must still go.
  if (!world().services().gfx) return;
  eng::Gfx& gr = world().gfx();
  free_canvas(gr, canvas);
  free_canvas(gr, head_canvas_);
}

void scorelist::dump_fields(nlohmann::json& out) const {
  g_reubicable::dump_fields(out);
  ENG_DUMP(out, game_mode, list, max_values, scroll, canvas, prev_offset, global_connection, font, list_w, list_h,
           list_left, list_top);
}

}  // namespace tx
