// The score page's buttons: the three table buttons, the two list buttons, the reset button with its dialog and,
// in a browser's page, the way to the service's page of every table.
#include <algorithm>

#include "engine/platform/device.h"
#include "engine/platform/platform.h"
#include "engine/render/gfx.h"
#include "engine/core/world.h"
#include "kit/text_utils.h"
#include "puzzle/modes.h"
#include "kit/draw_primitives.h"
#include "scores/hiscores.h"
#include "scores/leaderboard.h"
#include "scores/scorelist.h"
#include "base/display.h"
#include "base/messages.h"

namespace tx {

namespace {

// The buttons here steer the page through the first scorelist in the world: a release writes its
// game_mode or list, and each step reads them back to set the look, activity or visibility, so the
// buttons keep no selection of their own. A change of table sets prev_offset to -1 and scrolls to
// the top. The reset button works over several frames: the release creates a dialog, and later
// steps look it up by id and act on its answer. offers_all_tables decides which of the reset and
// all-tables buttons is visible, never both at once.
struct TableButton {
  const char* label;
  double mode;
  int row_colour;
};
// The order is that of creation: a button's number less one picks its row. row_colour is an index
// into c_row, and mode is a double because it is compared with game_mode.
constexpr TableButton kTables[3] = {
    {"A", double(Mode::arcade), 0}, {"C", double(Mode::classic), 1}, {"TA", double(Mode::time_attack), 3}};

void selected_look(g_rb& b, bool selected) {
  b.size_base = selected ? 1.1 : 0.7;
  b.alpha_base = selected ? 1 : 0.7;
}

}  // namespace

void mb_select_leaderboard::on_create() {
  g_rb::on_create();
  fade = 0;
  // The count includes this instance, so the first three created get 1, 2 and 3; the clamp keeps
  // the index into kTables valid if there are more.
  number = std::clamp(world().count<mb_select_leaderboard>(), 1, 3);
  const TableButton& t = kTables[size_t(number) - 1];
  label = t.label;
  mode = t.mode;
  colour = g().c_row[size_t(t.row_colour)];
}

void mb_select_leaderboard::on_step() {
  const eng::View& v = world().view;
  x_centered = 1;
  // Numbers 1, 2 and 3 give -125, 0 and 125: a row around the centre.
  x_offset = (number - 2) * 125;
  y_offset = v.h > v.w ? -200 : -75;
  if (const scorelist* sl = world().first<scorelist>()) selected_look(*this, sl->game_mode == mode);
  g_rb::on_step();
  // The choice was already made in on_release, so the end of the press has nothing left to
  // trigger.
  ended = 0;
}

void mb_select_leaderboard::on_release(double, double) {
  if (!press()) return;
  eng::World& w = world();
  scorelist* sl = w.first<scorelist>();
  if (!sl) return;
  sl->prev_offset = -1;
  sl->scroll_to_top();
  // Compared before game_mode is overwritten: only a press on the table already shown, with a list
  // other than 0 open, calls get_global_hs. After the assignment the modes would match on every
  // press.
  if (truth(sl->list) && sl->game_mode == mode) get_global_hs(w);
  sl->game_mode = mode;
}

void mb_select_leaderboard::draw_at(double scale, double a) {
  eng::Gfx& gr = gfx();
  gr.image(swf_circle, x, y, scale, scale, 0, colour, a);
  gr.image(swf_ring, x, y, scale * 0.9, scale * 0.9, 0, g().c_background, a);
  gr.set_font(fnt_heading);
  gr.set_halign(eng::HAlign::Center);
  gr.set_valign(eng::VAlign::Middle);
  gr.set_alpha(a);
  draw_text_shadow(gr, x, y, label, 2, 2, eng::c_black, eng::c_white, scale * 0.9);
  gr.set_alpha(1);
  gr.set_valign(eng::VAlign::Top);
}

void mb_select_leaderboard::on_draw() {
  adjust_y_if_ads(*this);
  double a = (1 - alpha_veil) * alpha_base;
  if (!truth(active)) a /= 3;
  draw_at(size * size_base, a);
  // While size is above 1 a second copy stays at the resting scale. With size 1.5 and size_base
  // 1.1 the copies are drawn at 1.65 and 1.1.
  if (size > 1) draw_at(size_base, alpha_base);
}

void mb_select_leaderboard::dump_fields(nlohmann::json& out) const {
  g_rb::dump_fields(out);
  ENG_DUMP(out, number, mode, label);
}

void mb_hiscores_select::on_create() {
  g_rb::on_create();
  // Zero-based, unlike the table buttons: the first created stands for list 0, the second for list
  // 1.
  number = std::clamp(world().count<mb_hiscores_select>() - 1, 0, 1);
  icon = number == 0 ? swf_list_local : swf_list_global;
  fade = 0;
  always_draw_original = 1;
}

void mb_hiscores_select::on_step() {
  if (const scorelist* sl = world().first<scorelist>()) selected_look(*this, sl->list == number);
  g_rb::on_step();
  ended = 0;
}

void mb_hiscores_select::on_release(double px, double py) {
  g_rb::on_release(px, py);
  eng::World& w = world();
  scorelist* sl = w.first<scorelist>();
  if (!sl) return;
  // Tested before list changes, so this fetch needs a second press on list 1; list 0 never asks
  // for one.
  if (sl->list == number && number == 1) get_global_hs(w);
  sl->list = number;
  sl->prev_offset = -1;
  sl->scroll_to_top();
}

void mb_hiscores_select::dump_fields(nlohmann::json& out) const {
  g_rb::dump_fields(out);
  ENG_DUMP(out, number);
}

void mb_reset_hiscores::on_create() {
  g_rb::on_create();
  icon = swf_reset;
  fade = 0;
  always_draw_original = 1;
}

void mb_reset_hiscores::on_step() {
  eng::World& w = world();
  scorelist* sl = w.first<scorelist>();
  active = sl && sl->list == 0 ? 1 : 0;
  visible = !offers_all_tables(w);
  g_rb::on_step();
  // The dialog is held by id and looked up each step, so one destroyed elsewhere is simply not
  // found and the id is cleared below.
  eng::Instance* d = w.find(dialog);
  confirm* c = d && d->is<confirm>() ? static_cast<confirm*>(d) : nullptr;
  if (truth(ended)) {
    ended = 0;
    // The press animation unlocks input when it ends; an open dialog keeps it locked until it is answered.
    if (c) g().active = 0;
  }
  if (!c) {
    dialog = -1;
    return;
  }
  // An answer of -1 only closes the dialog, 1 also resets the scores, and any other value leaves
  // it open for the next step.
  if (c->answer == -1) {
    c->destroy();
    dialog = -1;
  } else if (c->answer == 1) {
    // The reset comes first, so that the save works on the state it leaves behind.
    hiscores_reset(w);
    hiscores_save(w);
    if (sl) sl->prev_offset = -1;
    c->destroy();
    dialog = -1;
  }
}

void mb_reset_hiscores::on_release(double, double) {
  // press() stands last so that a hidden or inactive button never starts a press.
  if (!visible || !truth(active) || !press()) return;
  eng::World& w = world();
  if (w.find(dialog)) return;
  auto* c = w.create<confirm>(0, 0);
  c->title = msg(w, Msg::reset_scores);
  c->q_text = msg(w, Msg::reset_scores_question);
  c->alpha = 0.8;
  dialog = c->id();
}

void mb_reset_hiscores::dump_fields(nlohmann::json& out) const {
  g_rb::dump_fields(out);
  ENG_DUMP(out, dialog);
}

bool offers_all_tables(eng::World& w) {
  const scorelist* sl = w.first<scorelist>();
  return w.device().caps.page && sl && sl->list == 1 && !leaderboard_base(w).empty();
}

void mb_all_tables::on_create() {
  g_rb::on_create();
  icon = swf_tables;
  fade = 0;
  always_draw_original = 1;
  const std::string base = leaderboard_base(world());
  // With no base address url stays empty, and on_step then opens nothing.
  if (!base.empty()) url = base + "/tollix/";
}

void mb_all_tables::on_step() {
  eng::World& w = world();
  visible = offers_all_tables(w);
  g_rb::on_step();
  if (!truth(ended)) return;
  ended = 0;
  // Out of the installed app's scope: the browser shows it in a tab of its own, the game stays where it was.
  if (!url.empty()) w.platform().open_url(url);
}

void mb_all_tables::on_release(double, double) {
  if (visible) press();
}

void mb_all_tables::on_draw() {
  g_rb::on_draw();
  eng::Gfx& gr = gfx();
  constexpr double kScale = 0.75, kWidth = 115;
  gr.set_font(fnt_button);
  const std::string& label = msg(world(), Msg::all_tables);
  // Wrapped again only when the message differs from the last one. The limit is divided by the
  // drawing scale: 115 / 0.75 is about 153 unscaled pixels, which come out 115 wide.
  if (label != caption_src_) {
    caption_src_ = label;
    caption_ = string_width_wrap(gr, label, kWidth / kScale);
  }
  // Beside the button, towards the list buttons: round buttons carry no text, this one's meaning needs it.
  gr.set_halign(eng::HAlign::Right);
  gr.set_valign(eng::VAlign::Middle);
  gr.set_alpha((1 - alpha_veil) * alpha_base);
  draw_text_shadow(gr, x - 62, y, caption_, 2, 2, g().c_foreground, eng::c_black, kScale);
  gr.set_alpha(1);
  gr.set_halign(eng::HAlign::Left);
  gr.set_valign(eng::VAlign::Top);
}

void mb_all_tables::dump_fields(nlohmann::json& out) const {
  g_rb::dump_fields(out);
  ENG_DUMP(out, url);
  out["visible"] = visible;
}

}  // namespace tx
