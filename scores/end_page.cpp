// End-of-game page: the congratulation frame, the name text box over the keyboard service and the next button.
#include "scores/end_page.h"

#include <cmath>

#include "engine/platform/device.h"
#include "engine/render/gfx.h"
#include "engine/platform/keyboard.h"
#include "engine/core/world.h"
#include "puzzle/modes.h"
#include "kit/draw_primitives.h"
#include "kit/text_utils.h"
#include "kit/transitions.h"
#include "protocol/utc_day.h"
#include "scores/daily.h"
#include "scores/end_rank.h"
#include "scores/hiscores.h"
#include "scores/play_stats.h"
#include "scores/replay_watch.h"
#include "scores/leaderboard.h"
#include "services/ads.h"
#include "base/messages.h"
#include "base/settings_store.h"
#include "base/menu_pages.h"
#include "scores/state.h"
#include "puzzle/state.h"

namespace tx {

namespace {

constexpr size_t kMaxNameChars = 20;
constexpr eng::Colour kHintColour = eng::rgb(0x808080);
constexpr eng::Colour kTextColour = eng::rgb(0xFFFF00);

bool lifts_name_box(eng::World& w) { return w.device().caps.name_box_lift; }

}  // namespace

std::string name_for_record(std::string_view typed) {
  std::string n(typed);
  if (n.empty()) n = kDefaultName;
  // Characters, not bytes: a name is UTF-8.
  size_t chars = 0, i = 0;
  // Each pass takes one lead byte and the continuation bytes (10xxxxxx) after it, so the cut does
  // not split a character: a two-byte letter counts as one of the 20.
  while (i < n.size() && chars < kMaxNameChars) {
    ++i;
    while (i < n.size() && (static_cast<unsigned char>(n[i]) & 0xC0) == 0x80) ++i;
    ++chars;
  }
  n.resize(i);
  while (!n.empty() && n.back() == ' ') n.pop_back();
  return n;
}

// Only the value 1 counts as a yes; the daily deal passes -1 twice and so gets the bare score
// line.
std::string congrats_text(eng::World& w, double score, double local, double global) {
  std::string t = msg(w, Msg::you_scored) + " " + std::to_string(static_cast<long long>(std::floor(score))) + " " +
                  msg(w, Msg::points);
  const bool l = local == 1, gl = global == 1;
  if (!l && !gl) return t;
  t += "#" + msg(w, Msg::congratulations) + " ";
  if (l && !gl) t += msg(w, Msg::new_local_record) + " " + msg(w, Msg::enter_your_name);
  else if (!l && gl) t += msg(w, Msg::new_online_record) + " " + msg(w, Msg::enter_your_name);
  else
    t += msg(w, Msg::new_local_record) + " " + msg(w, Msg::and_a) + " " + msg(w, Msg::new_online_record) + " " +
         msg(w, Msg::enter_your_name);
  return t;
}

// Fills the page in one of three ways and leaves early for the first two: a watched replay gets
// its text only, a daily deal its date or the practice note, and an ordinary game the two record
// checks. The name box is made only where a name is needed, for a daily game that is not practice
// or for a record.
void congrats::on_create() {
  frame::on_create();
  eng::World& w = world();
  Globals& gl = g();
  puzzle::State& ps = puzzle::state(world());
  scores::State& ss = scores::state(world());
  x_centered = 1;
  y_centered = 1;
  height = 400;
  width = 600;
  alpha = 0.5;
  title = msg(w, Msg::game_over);
  title_col = gl.c_foreground;
  if (const replay_watch* r = watched_replay(w)) {
    // A replayed result is there to be seen, not kept: no name, no table, no count.
    title = msg(w, Msg::replay);
    text = replay_result_text(w, *r);
    ps.result_recorded = 1;
    return;
  }
  // The page is built again when the view turns; the game counts once.
  if (!truth(ps.result_recorded)) {
    // This comes before the daily branch, so daily games, practice included, are counted too.
    record_game(w, int(ps.game_mode), ps.score, ps.sums_made);
    ps.result_recorded = 1;
  }
  if (ss.daily_deal != 0) {
    title = msg(w, Msg::daily_deal);
    int64_t day = 0;
    day_of_deal_id(static_cast<int64_t>(ss.daily_deal), day);
    const std::string date = iso_date_text(day);
    text = congrats_text(w, ps.score, -1, -1) + "#";
    if (truth(ss.daily_practice)) {
      text += msg(w, Msg::daily_practice);
      return;
    }
    std::string of = msg(w, Msg::daily_of);
    const size_t at = of.find("%1");
    if (at != std::string::npos) of.replace(at, 2, date);
    text += of;
    w.create<end_rank>(0, 0);
    auto* box = w.create<textbox_name>(0, 0);
    box->x_centered = 1;
    box->y_centered = 1;
    box->y_offset = 125;
    return;
  }
  w.create<end_rank>(0, 0);
  const double local = check_if_hiscore(w), global = check_if_ghighscore(w);
  text = congrats_text(w, ps.score, local, global);
  if (local != 1 && global != 1) return;
  auto* box = w.create<textbox_name>(0, 0);
  box->x_centered = 1;
  box->y_centered = 1;
  box->y_offset = 125;
}

void congrats::on_step() {
  frame::on_step();
  width = world().view.w - 50;
}

void congrats::on_draw() {
  width = world().view.w - 50;
  frame::on_draw();
  eng::Gfx& gr = gfx();
  gr.set_font(fnt_coolvetica);
  // Wrapping is redone only when the width changes; the starting -1 forces it on the first draw. A
  // change of text alone is not noticed, so text set after that would need wrapped_w_ reset.
  if (wrapped_w_ != width) {
    wrapped_w_ = width;
    string_width_wrap(gr, text, width - 50, wrapped_);
  }
  gr.set_halign(eng::HAlign::Center);
  gr.set_valign(eng::VAlign::Middle);
  gr.set_alpha(alpha_mult);
  draw_text_shadow(gr, x, y, wrapped_, 2, 2, g().c_foreground, g().c_background);
  gr.set_alpha(1);
  gr.set_valign(eng::VAlign::Top);
}

void congrats::dump_fields(nlohmann::json& out) const {
  frame::dump_fields(out);
  ENG_DUMP(out, text);
}

void textbox::on_create() {
  g_reubicable::on_create();
  // Room for text between the paddings: 480 - 2 * 12 = 456 with the default sizes. It is not
  // worked out again here if width changes later.
  max_text_width = width - 2 * padding_h;
}

void textbox::on_step() {
  eng::World& w = world();
  Globals& gl = g();
  place();
  // Placed against the resting view: the view moves above the keyboard, the box must not chase it.
  y -= w.view.y - gl.view_yorg;
  rest_y_ = y;
  eng::Keyboard& kb = w.keyboard();
  // The keyboard can be opening for this box without a release on it; the box then becomes active
  // as if it had been pressed.
  if (!truth(active) && kb.field() == id() && kb.opening()) open();
  if (truth(active)) {
    blink_step += 1;
    // With the default delay of 30, blink_step runs from 0 to 60, and caret_visible shows the
    // caret below 30.
    if (blink_step > 2 * blink_delay) blink_step = 0;
    if (kb.text_changed()) {
      const std::string& t = kb.text();
      gfx().set_font(font);
      // Measured in its on-screen form, as it will be drawn. Text that is too wide is refused and
      // the old value is put back into the keyboard, so the two stay equal.
      if (gfx().text_width(textbox_value_to_screen(t)) <= max_text_width) value = t;
      else kb.set_text(value);
    }
    if (kb.return_pressed() && !truth(rk_new_line)) kb.hide();
    if (kb.has_hidden()) active = 0;
  }
  // Puts the box's centre three heights below the top of the view, 180 with a height of 60; the
  // view returns to rest once the keyboard is gone.
  if (kb.visible() && lifts_name_box(w)) w.view.y = y - 3 * height;
  else w.view.y = gl.view_yorg;
  // The rectangle is relative to the view, so this has to follow the lift above.
  kb.offer_place({x - width / 2 - w.view.x, y - height / 2 - w.view.y, width, height});
}

void textbox::on_global_release(double px, double py) {
  if (truth(active)) return;
  if (px < x - width / 2 || px > x + width / 2 || py < y - height / 2 || py > y + height / 2) return;
  open();
}

void textbox::open() {
  eng::World& w = world();
  w.each<textbox>([](textbox* t) { t->active = 0; });
  active = 1;
  blink_step = 0;
  eng::Keyboard& kb = w.keyboard();
  // The keyboard starts from the box's value, since on_step copies the keyboard's text back when
  // it changes.
  kb.set_text(value);
  kb.show(int(type), int(rk_type), int(appearance), int(capitalize), truth(rk_disabled_until_input),
          truth(rk_new_line), 0);
}

const std::string& textbox::screen_text() {
  if (!truth(active) && value.empty()) return placeholder;
  // The escaped text is rebuilt only when value changes. shown_ok_ covers the first call: an empty
  // value equals the empty shown_src_, and without the flag the caret string would lack its bar.
  if (!shown_ok_ || shown_src_ != value) {
    shown_ok_ = true;
    shown_src_ = value;
    shown_ = textbox_value_to_screen(value);
    shown_caret_ = shown_ + "|";
  }
  return caret_visible() ? shown_caret_ : shown_;
}

void textbox::on_draw() {
  eng::Gfx& gr = gfx();
  const bool on = truth(active);
  const double x1 = x - width / 2, y1 = y - height / 2, x2 = x + width / 2, y2 = y + height / 2;
  gr.set_colour(on ? bg_color_active : bg_color);
  gr.round_rect(x1, y1, x2, y2, border_radius);
  gr.set_colour(on ? border_color_active : border_color);
  gr.round_rect(x1, y1, x2, y2, border_radius, true);
  // Same condition as the placeholder's in screen_text, so the grey goes with the hint and not
  // with a typed name.
  const bool hint = !on && value.empty();
  const std::string& t = screen_text();
  gr.set_font(font);
  gr.set_halign(eng::HAlign::Center);
  gr.set_valign(eng::VAlign::Middle);
  draw_text_outline(gr, x, y, t, hint ? kHintColour : kTextColour);
  gr.set_valign(eng::VAlign::Top);
}

void textbox::dump_fields(nlohmann::json& out) const {
  g_reubicable::dump_fields(out);
  ENG_DUMP(out, value, placeholder, active, width, height, padding_h, max_text_width, font, bg_color, bg_color_active,
           border_color, border_color_active, border_radius, blink_delay, blink_step, type, rk_type, appearance,
           capitalize, rk_disabled_until_input, rk_new_line);
}

void textbox_name::on_create() {
  textbox::on_create();
  type = 1;
  rk_type = 9;
  capitalize = 2;
  rk_disabled_until_input = 1;
  const std::string& n = scores::state(world()).name;
  // The default name is treated as no name: the box starts empty with the hint, and
  // name_for_record puts the default back if nothing is typed.
  if (!n.empty() && n != kDefaultName) {
    value = n;
    placeholder = n;
  } else {
    value.clear();
    placeholder = msg(world(), Msg::your_name);
  }
}

void textbox_name::on_step() {
  textbox::on_step();
  scores::state(world()).name = value;
}

void mb_nexttomain::on_create() {
  g_rb::on_create();
  icon = swf_arrow;
}

void mb_nexttomain::on_step() {
  g_rb::on_step();
  if (!truth(ended)) return;
  eng::World& w = world();
  if (replay_watch* r = watched_replay(w)) {
    ended = 0;
    r->leave();
    return;
  }
  puzzle::State& ps = puzzle::state(world());
  scores::State& ss = scores::state(world());
  // Brought into its recorded form before it is saved as a setting and passed on with the result.
  ss.name = name_for_record(ss.name);
  ss.last_name = ss.name;
  save_setting(w, "SETTINGS", "player_name", ss.name);
  if (textbox_name* box = w.first<textbox_name>()) {
    w.keyboard().hide();
    // The box copies its text to `name` every frame until the page goes: it must hold the recorded name.
    box->value = ss.name;
  }
  if (ss.daily_deal != 0) {
    // The daily deal has a table of its own, and only the day's first game goes there.
    finish_daily_game(w, ss.name);
    // Must come after finish_daily_game, which reads daily_deal; this call sets it to 0. It also
    // restores the wheel's mode, so the mode_row test below sees that mode.
    end_daily_game(w);
  } else {
    // The global check decides only while connected is 1; with another value the result is
    // uploaded without asking it.
    if (ss.connected != 1 || check_if_ghighscore(w) == 1) upload_highscore(w);
    if (check_if_hiscore(w) == 1) insert_hiscore(w);
  }
  if (w.device().platform == eng::Platform::Ios || mode_row(ps.game_mode).forces_interstitial) ads_ForceInterstitial(w);
  ended = 0;
  menu_fade(w, kPageMain);
}

}  // namespace tx
