// The main page's page buttons, the back-to-main button and the leave button with its dialog.
#include "screens/menu_buttons.h"

#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "kit/sound.h"
#include "kit/transitions.h"
#include "services/ads.h"
#include "base/messages.h"
#include "screens/menu.h"
#include "base/menu_pages.h"
#include "screens/state.h"

namespace tx {

const MenuButtonRow mb_help{"mb_help", swf_help, 180, -60, kPageHowto, false};
const MenuButtonRow mb_podium{"mb_podium", swf_podium, -180, -60, kPageScores, false};
const MenuButtonRow mb_settings{"mb_settings", swf_settings, -60, -60, kPageSettings, false};
const MenuButtonRow mb_backmain{"mb_backmain", swf_back, -75, -75, kPageMain, true};
const MenuButtonRow mb_exit{"mb_exit", swf_exit, -60, -180, kLeaveProgram, true};

void menu_button::on_create() {
  g_rb::on_create();
  icon = row.icon;
  x_offset = row.x_offset;
  y_offset = row.y_offset;
  if (row.page == kLeaveProgram) fade = 0;  // the page stays under the dialog
}

void menu_button::on_step() {
  g_rb::on_step();
  if (row.page == kLeaveProgram) return step_leave();
  if (!truth(ended)) return;
  if (row.page == kPageMain) screens::state(world()).page = 0;
  menu_fade(world(), row.page);
}

void menu_button::step_leave() {
  eng::World& w = world();
  if (truth(ended) && confirm < 0) {
    ended = 0;
    // After a no the page is on its way to being rebuilt; a Back key animation ending now opens nothing.
    if (!declined_) {
      auto* c = w.create<tx::confirm>(0, 0);
      c->title = msg(w, Msg::hold_on);
      c->q_text = msg(w, Msg::leave_question);
      c->height = 400;
      confirm = c->id();
    }
  }
  if (confirm < 0) return;
  auto* c = static_cast<tx::confirm*>(w.find(confirm));
  if (!c) {
    confirm = -1;
    return;
  }
  if (c->answer == 1) {
    w.audio().stop_all();
    menu* m = w.first<menu>();
    // One interstitial at most: a showing ad pauses the wait, so asking again each frame would chain ad after ad.
    if (m && truth(m->exit_game)) return;
    ads_ForceInterstitial(w);
    if (m) m->exit_game = 1;
  } else if (c->answer == -1) {
    // The dialog stays on screen until the fade has taken the scene away.
    confirm = -1;
    declined_ = true;
    rt_fade_colour(w, 2, g().c_background);
  }
}

void menu_button::on_key_release(eng::Key k) {
  if (k != eng::Key::Back || !row.by_back_key) return;
  if (row.page != kLeaveProgram) {
    press();  // the same checks, sound and animation as a touch
    return;
  }
  // The dialog asks even while the page's input is locked.
  play_sfx(world(), sfx_click);
  start_animation(true);
}

void menu_button::dump_fields(nlohmann::json& out) const {
  g_rb::dump_fields(out);
  if (row.page == kLeaveProgram) ENG_DUMP(out, confirm);
}

}  // namespace tx
