// The share text, the desktop share note, and the developer screenshot key.
#include "services/screenshot.h"

#include <algorithm>

#include "engine/render/gfx.h"
#include "engine/platform/platform.h"
#include "engine/core/world.h"
#include "kit/sound.h"
#include "kit/text_utils.h"
#include "services/overlay.h"
#include "base/messages.h"
#include "base/settings_store.h"

namespace tx {

namespace {
// Builds the share text, shows a brief note and saves numbered screenshots on F12. The screenshot
// object loads its next number on creation and stores the following one after each written file,
// so numbering goes on across restarts. share_note counts its life down in on_step, and on_draw
// turns the last frames of it into a fade.
constexpr double kNoteSeconds = 2.5;
constexpr double kNoteFadeFrames = 30;
constexpr int kDepthNote = kDepthOverlay / 2;  // above the banner, under the system's screens
}  // namespace

std::string screenshot_file_name(double number) {
  if (number < 100) return "screenshot_" + string_lpad(number, 2, "0") + ".png";
  char buf[32];
  return "screenshot_" + std::string(number_text(number, buf)) + ".png";
}

std::string share_text(eng::World& w, double score) {
  char buf[32];
  return msg(w, Msg::share_before_score) + " " + std::string(number_text(score, buf)) + " " +
         msg(w, Msg::share_after_score);
}

void screenshot::on_create() {
  persistent = true;
  number = load_setting(world(), "DEVELOPMENT", "screenshot", 0.0);
}

void screenshot::on_key_press(eng::Key k) {
  if (k != eng::Key::F12) return;
  eng::World& w = world();
  eng::Gfx& gr = gfx();
  const std::string name = screenshot_file_name(number);
  // A file that was not written is not counted, so the number is not lost.
  if (!gr.save_screen(w.storage_path(name), 0, 0, gr.view_width(), gr.view_height())) {
    w.debug("Could not save " + name);
    return;
  }
  number += 1;
  w.debug("Screenshot " + eng::number_text(number) + " saved succesfully!");
  // Saved right after each file, so a run that ends abruptly does not reuse the number and
  // overwrite the picture.
  save_setting(w, "DEVELOPMENT", "screenshot", number);
}

void screenshot::dump_fields(nlohmann::json& out) const { out["number"] = number; }

void share_note::on_create() {
  eng::World& w = world();
  // One note at a time: a new one replaces the last.
  w.each<share_note>([this](share_note* n) {
    if (n != this) n->destroy();
  });
  persistent = true;
  depth = kDepthNote;
  // Counted in frames: at 60 frames a second the note lasts 150 steps.
  life = kNoteSeconds * w.frame_rate;
}

void share_note::on_step() {
  life -= 1;
  if (life <= 0) destroy();
}

void share_note::on_draw() {
  eng::Gfx& gr = gfx();
  const eng::View& v = world().view;
  // Stays at 1 until 30 frames are left, then falls evenly: 15 frames left give 0.5.
  const double a = std::min(1.0, life / kNoteFadeFrames);
  gr.set_font(fnt_arial);
  const double tw = gr.text_width(text), th = gr.text_height(text);
  const double cx = v.x + v.w / 2, cy = v.y + v.h - 200;
  gr.set_colour(eng::rgb(0x15161A));
  gr.set_alpha(0.85 * a);
  gr.round_rect(cx - tw / 2 - 20, cy - th / 2 - 12, cx + tw / 2 + 20, cy + th / 2 + 12, 12);
  gr.set_colour(eng::c_white);
  gr.set_alpha(a);
  gr.set_valign(eng::VAlign::Middle);
  gr.text(cx, cy, text);
  gr.set_valign(eng::VAlign::Top);
  // Alpha stays set in gr between calls, so without this later drawing would be faded too.
  gr.set_alpha(1);
}

void share_note::dump_fields(nlohmann::json& out) const {
  ENG_DUMP(out, text, life);
}

}  // namespace tx
