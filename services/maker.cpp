// The maker's channel: message and game-count fetchers, the maker's games button, contact buttons, message dialog.
#include "services/maker.h"

#include <algorithm>
#include <cctype>

#include "engine/core/app.h"
#include "engine/platform/device.h"
#include "engine/render/gfx.h"
#include "engine/net/http.h"
#include "engine/platform/platform.h"
#include "engine/core/world.h"
#include "kit/draw_primitives.h"
#include "kit/sound.h"
#include "kit/text_utils.h"
#include "services/addresses.h"
#include "base/display.h"
#include "base/messages.h"
#include "base/service_options.h"
#include "base/settings_store.h"
#include "services/state.h"

namespace tx {

namespace {

// Fetches a news message and a count of the maker's games, and draws the button and dialog that
// present them. vornmess and gamecounter each send one request on creation, pass over answers with
// another id, and destroy themselves after reading their own. gamecounter leaves its result in the
// services state, where mb_vorn compares act_games with prev_games for its badge until a press
// makes them equal. The news goes through the platform's message call, whose presenter opens a
// system_message.
bool on_ios(eng::World& w) { return w.device().platform == eng::Platform::Ios; }

constexpr double kMessageW = 520;

}  // namespace

std::string maker_base(eng::World& w) {
  return service_address(w, kMakerUrlOption, TOLLIX_MAKER_URL, "/vorn/");
}

// "x|7|3|hola|hello|" gives five fields; without the closing bar it gives four, which vornmess
// rejects. Two bars in a row give an empty field, and an empty text gives none.
std::vector<std::string> split_fields(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '|') continue;
    out.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  return out;  // text after the last separator is not a field
}

void vornmess::on_create() {
  eng::World& w = world();
  persistent = true;
  const std::string base = maker_base(w);
  const std::string url = base.empty() ? "" : base + "getmess.php?os=" + (on_ios(w) ? "os_ios" : "os_android");
  // With these defaults a first run treats message 2 and older as already seen, and has no
  // showings left over.
  last_mess = load_setting(w, "VORN", "last_mess", 2.0);
  count = load_setting(w, "VORN", "last_mess_count", 0.0);
  request = w.http_get(this, url);
  w.debug("Calling home to receive last message...");
}

void vornmess::on_http(const eng::HttpAnswer& a) {
  if (a.id != request || a.status != 0) return;
  eng::World& w = world();
  const std::vector<std::string> f = split_fields(a.result);
  // Fields 1 to 4 are read below: message number, number of showings, Spanish text and the text
  // for other languages. A shorter answer is dropped before anything is saved.
  if (f.size() < 5) {
    w.debug("Incorrect data received from home :-\\ ... Is this app outdated???");
    persistent = false;
    destroy();
    return;
  }
  const double number = eng::parse_number(f[1]);
  // A newer number restarts the showings. With 2 stored, an answer numbered 5 with count 3 is
  // shown now and saves 2, so two later starts show it again and then it stops.
  if (last_mess < number) {
    save_setting(w, "VORN", "last_mess", number);
    count = eng::parse_number(f[2]);
  }
  // A negative stored number silences this run, even when the answer is newer.
  if (last_mess < 0) count = -1;
  if (count > 0) {
    // Shown as text only: nothing in an answer is ever opened or run.
    w.platform().message(w.device().language == "es" ? f[3] : f[4]);
    save_setting(w, "VORN", "last_mess_count", count - 1);
  }
  persistent = false;
  w.debug("Message from home received succesfully!");
  destroy();
}

void vornmess::dump_fields(nlohmann::json& out) const {
  ENG_DUMP(out, last_mess, count, request);
}

void gamecounter::on_create() {
  eng::World& w = world();
  services::State& sv = services::state(world());
  persistent = true;
  sv.prev_games = load_setting(w, "VORN", "previous_games", 5.0);
  // Equal counts keep the badge hidden until an answer arrives.
  sv.act_games = sv.prev_games;
  const std::string base = maker_base(w);
  request = w.http_get(this, base.empty() ? "" : base + (on_ios(w) ? "ig.php" : "ag.php"));
  w.debug("How many games from VORN games in store??");
}

void gamecounter::on_http(const eng::HttpAnswer& a) {
  if (a.id != request || a.status != 0) return;
  eng::World& w = world();
  services::State& sv = services::state(world());
  double n = 0;
  bool any = false;
  // Joins the digits wherever they stand, so "1,204" reads as 1204 and "3 of 12" would read as
  // 312.
  for (char c : a.result) {
    if (!std::isdigit(static_cast<unsigned char>(c))) continue;
    n = n * 10 + (c - '0');
    any = true;
  }
  // An answer without digits tells nothing: the count stays as it was.
  if (any) sv.act_games = n;
  // A negative stored count means there is no baseline yet: the current count becomes it, so the
  // badge does not announce every game as new.
  if (sv.prev_games < 0) sv.prev_games = save_setting(w, "VORN", "previous_games", sv.act_games);
  persistent = false;
  destroy();
}

void gamecounter::dump_fields(nlohmann::json& out) const { out["request"] = request; }

void mb_vorn::on_create() {
  g_rb::on_create();
  icon = swf_vorn;
}

void mb_vorn::on_release(double, double) {
  if (!press()) return;
  services::State& sv = services::state(world());
  // Counts all games as seen, which removes the badge at the next draw; saving keeps it away after
  // a restart. The page itself opens from on_step once ended is set.
  sv.prev_games = sv.act_games;
  save_setting(world(), "VORN", "previous_games", sv.act_games);
}

void mb_vorn::on_step() {
  g_rb::on_step();
  if (!truth(ended)) return;
  ended = 0;
  world().platform().open_url(on_ios(world()) ? kMakerIosArtist : kMakerGamesPage);
}

void mb_vorn::on_draw() {
  g_rb::on_draw();
  eng::Gfx& gr = gfx();
  const services::State& sv = services::state(world());
  gr.image(icon, x, y, size / 2, size / 2, image_angle, eng::c_white, 1);
  // With 8 games now and 5 seen the badge reads 3; a count that is equal or has dropped draws
  // none.
  const double diff = sv.act_games - sv.prev_games;
  if (!(diff > 0)) return;
  if (badge_text_.empty() || diff != badge_value_) {
    char buf[32];
    badge_text_ = std::string(number_text(diff, buf));
    badge_value_ = diff;
  }
  gr.image(swf_circle, x + 40, y - 40, 0.4, 0.4, 0, eng::rgb(0xFF0000), 1);
  gr.set_font(fnt_arial);
  gr.set_valign(eng::VAlign::Middle);
  draw_text_shadow(gr, x + 40, y - 40, badge_text_, 1, 1);
  gr.set_valign(eng::VAlign::Top);
}

void system_message::on_draw() {
  eng::Gfx& gr = gfx();
  const Globals& gl = g();
  const eng::View& v = world().view;
  draw_veil(eng::c_black, 0.5);
  gr.set_font(fnt_button);
  // Waits for the first draw because the presenter sets the text after creating the dialog, and
  // measuring needs the font chosen above.
  if (!wrapped_done_) {
    string_width_wrap(gr, text, kMessageW - 60, wrapped_);
    wrapped_h_ = gr.text_height(wrapped_);
    wrapped_done_ = true;
  }
  // A text 100 high gives a frame of 260, and one of 30 gets the minimum of 200. The 160 covers 40
  // above the text and 120 below it for the OK label.
  const double h = std::max(200.0, wrapped_h_ + 160);
  const double cx = v.x + v.w / 2, cy = v.y + v.h / 2;
  draw_frame(gr, cx - kMessageW / 2, cy - h / 2, kMessageW, h, gl.c_scoreboard_f, gl.c_scoreboard_f, 1, 1);
  gr.set_colour(gl.c_background);
  gr.text(cx, cy - h / 2 + 40, wrapped_);
  gr.set_font(fnt_heading);
  gr.set_colour(gl.c_scoreboard_b);
  gr.set_valign(eng::VAlign::Bottom);
  gr.text(cx, cy + h / 2 - 20, msg(world(), Msg::ok));
  gr.set_valign(eng::VAlign::Top);
}

void system_message::dump_fields(nlohmann::json& out) const {
  modal_overlay::dump_fields(out);
  ENG_DUMP(out, text);
}

}  // namespace tx
