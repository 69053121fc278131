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

namespace tx {

// These buttons keep `ended` raised: their page change repeats every frame until the page is gone.

void mb_help::on_create() {
  g_rb::on_create();
  icon = swf_help;
}

void mb_help::on_step() {
  g_rb::on_step();
  if (truth(ended)) menu_fade(world(), kPageHowto);
}

void mb_podium::on_create() {
  g_rb::on_create();
  icon = swf_podium;
}

void mb_podium::on_step() {
  g_rb::on_step();
  if (truth(ended)) menu_fade(world(), kPageScores);
}

void mb_settings::on_create() {
  g_rb::on_create();
  icon = swf_settings;
}

void mb_settings::on_step() {
  g_rb::on_step();
  if (truth(ended)) menu_fade(world(), kPageSettings);
}

void mb_backmain::on_create() {
  g_rb::on_create();
  icon = swf_back;
}

void mb_backmain::on_step() {
  g_rb::on_step();
  if (!truth(ended)) return;
  g().page = 0;
  menu_fade(world(), kPageMain);
}

void mb_backmain::on_key_release(eng::Key k) {
  if (k == eng::Key::Back) press();  // the same checks, sound and animation as a touch
}

void mb_exit::on_create() {
  g_rb::on_create();
  icon = swf_exit;
  fade = 0;
}

void mb_exit::on_step() {
  g_rb::on_step();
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

void mb_exit::on_key_release(eng::Key k) {
  if (k != eng::Key::Back) return;
  play_sfx(world(), sfx_click);
  start_animation(true);
}

void mb_exit::dump_fields(nlohmann::json& out) const {
  g_rb::dump_fields(out);
  ENG_DUMP(out, confirm);
}

}  // namespace tx
