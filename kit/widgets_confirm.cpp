// The yes/no dialog over a darkened view and its two answer buttons; input stays locked while it is open.
#include "engine/render/gfx.h"
#include "engine/core/world.h"
#include "kit/sound.h"
#include "kit/widgets.h"

namespace tx {

namespace {

// Builds a dialog with two answer buttons and carries the pressed button's answer back to it.
// Dialog and buttons hold each other's instance ids and look them up at each use, so either may
// already be gone. Creating the dialog sets the global active to 0; destroying it sets it back to
// 1 and takes the buttons along.
int make_answer_button(confirm& dlg, const AnswerRow& row) {
  auto* b = dlg.world().create<answer_button>(dlg.x, dlg.y, row);
  b->x_centered = 1;
  b->y_centered = 1;
  b->x_offset = row.x_offset;
  b->y_offset = 120;
  b->depth = kDepthDialogButtons;
  b->old_depth = kDepthDialogButtons;
  b->dialog = dlg.id();
  return b->id();
}

void give_answer(eng::World& w, int dialog, double answer) {
  eng::Instance* d = w.find(dialog);
  // The kind is checked before the cast; if the id finds no dialog, the answer is dropped.
  if (d && d->is<confirm>()) static_cast<confirm*>(d)->answer = answer;
}

}  // namespace

// Yes sits 150 left of the middle and answers 1; no sits 150 right and answers -1.
const AnswerRow confirm_yes{"confirm_yes", swf_ok, eng::rgb(0x00FF00), -150, 1, false, false};
const AnswerRow confirm_no{"confirm_no", swf_back, eng::rgb(0xFF0000), 150, -1, true, true};

void confirm::on_create() {
  // Runs first, because the lines below override what the base sets, such as the palette colour.
  frame::on_create();
  colour2 = eng::rgb(0x404040);
  alpha = 0.5;
  title_col = eng::c_black;
  width = 500;
  height = 500;
  x_centered = 1;
  y_centered = 1;
  depth = kDepthDialog;
  answer = 0;
  g().active = 0;
  but_yes = make_answer_button(*this, confirm_yes);
  but_no = make_answer_button(*this, confirm_no);
}

void confirm::on_draw() {
  eng::Gfx& gr = gfx();
  const eng::View& v = world().view;
  gr.set_colour(eng::c_black);
  gr.set_alpha(0.6);
  gr.rect(v.x, v.y, v.x + v.w, v.y + v.h);
  gr.set_alpha(1);
  // Comes after the black cover, so the panel itself is not darkened by it.
  frame::on_draw();
}

void confirm::on_destroy() {
  g().active = 1;
  for (int id : {but_yes, but_no})
    if (eng::Instance* b = world().find(id)) b->destroy();
  but_yes = but_no = -1;
}

void confirm::dump_fields(nlohmann::json& out) const {
  frame::dump_fields(out);
  ENG_DUMP(out, answer, but_yes, but_no);
}

void answer_button::on_create() {
  g_rb::on_create();
  icon = row.icon;
  colour = row.colour;
  always_active = 1;
  fade = 0;
}

void answer_button::on_release(double, double) {
  // The answer is set at once, before the press animation has run.
  give_answer(world(), dialog, row.answer);
  activated = 1;
}

void answer_button::on_key_press(eng::Key k) {
  if (k != eng::Key::Back || !row.by_back_key) return;
  // The click is played here because on_release makes no sound itself.
  play_sfx(world(), sfx_click);
  on_release(x, y);
}

void answer_button::dump_fields(nlohmann::json& out) const {
  g_rb::dump_fields(out);
  ENG_DUMP(out, dialog);
}

}  // namespace tx
