// The share button and its attention pulse.
#include "screens/share_button.h"

#include "engine/core/world.h"
#include "engine/platform/platform.h"
#include "base/assets.h"
#include "puzzle/state.h"
#include "services/screenshot.h"

namespace tx {

// Keeps an rb_pulse coming back over the button while it lives, and on an accepted release hands
// screenshot.png and a text with the score to the platform's share call.
void mb_share::on_create() {
  g_rb::on_create();
  icon = swf_share;
  counter = 0;
}

void mb_share::on_step() {
  g_rb::on_step();
  eng::World& w = world();
  if (w.count<rb_pulse>() == 0) {
    counter -= 1;
    // From 0 the first step without a pulse fires. The count stands still while a pulse exists.
    if (counter < 0) {
      counter = 2 * w.frame_rate;
      rb_pulse* p = w.create<rb_pulse>(x, y);
      p->icon = icon;
      p->colour = colour;
      p->x_offset = x_offset;
      p->y_offset = y_offset;
    }
  }
  if (truth(ended)) ended = 0;
}

void mb_share::on_release(double, double) {
  if (!press()) return;
  eng::World& w = world();
  w.platform().share().share(w.storage_path("screenshot.png"), share_text(w, puzzle::state(w).score));
}

void mb_share::dump_fields(nlohmann::json& out) const {
  g_rb::dump_fields(out);
  ENG_DUMP(out, counter);
}

}  // namespace tx
