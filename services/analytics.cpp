// Analytics start-up, the weekly reminder, the rating prompt and the rating button.
#include "services/analytics.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "engine/platform/device.h"
#include "engine/render/gfx.h"
#include "engine/platform/platform.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "kit/draw_primitives.h"
#include "kit/text_utils.h"
#include "services/addresses.h"
#include "base/messages.h"
#include "base/settings_store.h"
#include "services/state.h"

namespace tx {

namespace {

// Starts analytics under a stored player number, schedules a reminder and leads the player to the
// store page. launch_rate_mess hands its texts and the page address to the platform, whose
// presenter fills a rate_prompt with them. That prompt draws its buttons and tests taps from the
// same two centre methods, so moving a button there moves both. mb_rate reaches the same page in
// two stages, a release that records the rating and a later step that opens the page.
constexpr double kPanelW = 540, kPanelH = 360;

// Measures from the button's centre with the edges included: at 220 wide, a tap 110 to the side
// still hits and one at 111 misses.
bool inside(double px, double py, double cx, double cy) {
  return std::fabs(px - cx) <= rate_prompt::kButtonW / 2 && std::fabs(py - cy) <= rate_prompt::kButtonH / 2;
}

void draw_button(eng::Gfx& gr, double cx, double cy, eng::Colour c, const std::string& label) {
  const double sx = rate_prompt::kButtonW / 400, sy = rate_prompt::kButtonH / 100;
  gr.image(swf_button, cx + 4, cy + 4, sx, sy, 0, eng::c_black, 0.4);
  gr.image(swf_button, cx, cy, sx, sy, 0, c, 1);
  gr.set_font(fnt_button);
  gr.set_colour(eng::c_white);
  gr.set_valign(eng::VAlign::Middle);
  gr.text(cx, cy, label);
  // Alignment stays set between calls, and the prompt's other texts are placed by their top edge,
  // so it is put back.
  gr.set_valign(eng::VAlign::Top);
}

}  // namespace

void analytics_init(eng::World& w) {
  services::State& sv = services::state(w);
  w.debug("Initializing analytics...");
  const bool ios = w.device().platform == eng::Platform::Ios;
  const char* tracking_id = ios ? kAnalyticsIosId : kAnalyticsOtherId;
  const char* screen = ios ? "Tollix_iOS" : "Tollix_Android";
  sv.playerID = load_setting(w, "SETTINGS", "playerID", -1.0);
  // A negative number means none is stored yet: one is drawn and saved, and later starts load that
  // same number.
  if (sv.playerID < 0) sv.playerID = save_setting(w, "SETTINGS", "playerID", double(w.random().whole(0, 90000000)));
  eng::AnalyticsLayer& a = w.platform().analytics();
  a.setup(tracking_id, false);
  a.screen_view(screen);
  // The cast drops the decimals that to_string would print for a double, so 1234 is sent as "1234"
  // and not "1234.000000".
  a.event("GameInit", "UserID:" + std::to_string(static_cast<long long>(sv.playerID)));
}

void analytics_sendevent(eng::World& w, const std::string& first, const std::string& second) {
  w.platform().analytics().event(first, second);
}

// Cancels a pending reminder with the same data before scheduling, so calls do not pile up: each
// one moves the reminder to a full week from now.
void launch_reminder(eng::World& w) {
  if (!w.device().caps.reminders) return;
  eng::NotificationsLayer& n = w.platform().notifications();
  const std::vector<eng::Notification> pending = n.pending();
  if (std::any_of(pending.begin(), pending.end(), [](const eng::Notification& p) { return p.data == kReminderData; }))
    n.cancel_by_data(kReminderData);
  n.schedule(n.now() + kReminderDelay, "Tollix", msg(w, Msg::reminder), kReminderData);
}

const char* store_page(eng::World& w) {
  return w.device().platform == eng::Platform::Ios ? kStoreIos : kStoreAndroid;
}

double launch_rate_mess(eng::World& w) {
  // Sent before the store check, so the event is also counted on systems where the function then
  // returns -1 and shows nothing.
  analytics_sendevent(w, "game_action", "show_rate_mess");
  if (!w.device().caps.store) return -1;
  w.platform().rating_prompt(msg(w, Msg::rating_question), msg(w, Msg::rating_accept), msg(w, Msg::rating_decline),
                             store_page(w));
  return 0;
}

void mb_rate::on_create() {
  g_rb::on_create();
  icon = swf_rate;
  icon_size = 0.8;
}

void mb_rate::on_step() {
  eng::World& w = world();
  // Worked out again each step, ahead of the base step, so the button follows a turned device; a
  // square view takes the last branch, as a tall one does.
  if (!w.device().caps.exit_button) {  // the exit button's place is free
    x_offset = -60;
    y_offset = -180;
  } else if (w.view.w > w.view.h) {
    x_centered = 0;
    x_offset = 60;
    y_offset = -180;
  } else {
    x_centered = 1;
    x_offset = 0;
    y_offset = -60;
  }
  g_rb::on_step();
  if (truth(ended)) {
    // Cleared at once, so one press opens the page once and not on every following step.
    ended = 0;
    w.platform().open_url(store_page(w));
  }
}

void mb_rate::on_release(double, double) {
  // Only a touch the button takes counts as rating: an ignored one never reaches the store page.
  if (!press()) return;
  inventory_set(world(), "rated", 1);
  save_inventory(world());
}

// Sits 75 above the panel's bottom edge, which leaves 35 under an 80 high button. The decline
// button is 260 further right, so two 220 wide buttons stand 40 apart.
void rate_prompt::accept_centre(double& cx, double& cy) const {
  const eng::View& v = world().view;
  cx = v.x + v.w / 2 - 130;
  cy = v.y + v.h / 2 + kPanelH / 2 - 75;
}

void rate_prompt::decline_centre(double& cx, double& cy) const {
  accept_centre(cx, cy);
  cx += 260;
}

// Replaces the base behaviour of closing on any tap: one outside both buttons leaves the prompt
// open, while the Back key still closes it.
void rate_prompt::on_tap(double px, double py) {
  double ax = 0, ay = 0, dx = 0, dy = 0;
  accept_centre(ax, ay);
  decline_centre(dx, dy);
  if (inside(px, py, ax, ay)) {
    world().platform().open_url(url);
    destroy();
  } else if (inside(px, py, dx, dy)) {
    destroy();
  }
}

void rate_prompt::on_draw() {
  eng::Gfx& gr = gfx();
  const Globals& gl = g();
  const eng::View& v = world().view;
  draw_veil(eng::c_black, 0.6);
  const double cx = v.x + v.w / 2, cy = v.y + v.h / 2;
  draw_frame(gr, cx - kPanelW / 2, cy - kPanelH / 2, kPanelW, kPanelH, gl.c_scoreboard_b, gl.c_scoreboard_f, 1, 1);
  gr.set_font(fnt_heading);
  draw_text_shadow(gr, cx, cy - kPanelH / 2 + 20, msg(world(), Msg::game_title), 2, 2, eng::c_white,
                   eng::rgb(0x808080));
  gr.set_font(fnt_button);
  // Wraps on the first draw only, since wrapped_for_ starts at -1. The font must be set before
  // this, as the widths are measured with it, and a question changed later would not be wrapped
  // again.
  if (wrapped_for_ != kPanelW) {
    string_width_wrap(gr, question, kPanelW - 60, wrapped_);
    wrapped_for_ = kPanelW;
  }
  gr.set_colour(gl.c_background);
  gr.text(cx, cy - kPanelH / 2 + 100, wrapped_);
  double bx = 0, by = 0;
  accept_centre(bx, by);
  draw_button(gr, bx, by, gl.c_row[1], accept);
  decline_centre(bx, by);
  draw_button(gr, bx, by, gl.c_row[4], decline);
}

void rate_prompt::dump_fields(nlohmann::json& out) const {
  modal_overlay::dump_fields(out);
  ENG_DUMP(out, question, accept, decline, url);
}

}  // namespace tx
