// The yes/no dialog over a darkened view and its two answer buttons; input stays locked while it is open.
#include "engine/render/gfx.h"
#include "engine/core/world.h"
#include "kit/sound.h"
#include "kit/widgets.h"

namespace tx {

namespace {

template <class Button>
int make_answer_button(confirm& dlg, double x_offset) {
  auto* b = dlg.world().create<Button>(dlg.x, dlg.y);
  b->x_centered = 1;
  b->y_centered = 1;
  b->x_offset = x_offset;
  b->y_offset = 120;
  b->depth = kDepthDialogButtons;
  b->old_depth = kDepthDialogButtons;
  b->dialog = dlg.id();
  return b->id();
}

void give_answer(eng::World& w, int dialog, double answer) {
  eng::Instance* d = w.find(dialog);
  if (d && d->is<confirm>()) static_cast<confirm*>(d)->answer = answer;
}

}  // namespace

void confirm::on_create() {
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
  but_yes = make_answer_button<confirm_yes>(*this, -150);
  but_no = make_answer_button<confirm_no>(*this, 150);
}

void confirm::on_draw() {
  eng::Gfx& gr = gfx();
  const eng::View& v = world().view;
  gr.set_colour(eng::c_black);
  gr.set_alpha(0.6);
  gr.rect(v.x, v.y, v.x + v.w, v.y + v.h);
  gr.set_alpha(1);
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

void confirm_yes::on_create() {
  g_rb::on_create();
  icon = swf_ok;
  colour = eng::rgb(0x00FF00);
  always_active = 1;
  fade = 0;
}

// The dialog's own buttons answer whatever the global `active` says: the dialog itself has locked it.
void confirm_yes::on_release(double, double) {
  give_answer(world(), dialog, 1);
  activated = 1;
}

void confirm_yes::dump_fields(nlohmann::json& out) const {
  g_rb::dump_fields(out);
  ENG_DUMP(out, dialog);
}

void confirm_no::on_create() {
  g_rb::on_create();
  icon = swf_back;
  colour = eng::rgb(0xFF0000);
  always_active = 1;
  fade = 0;
}

void confirm_no::on_release(double, double) {
  give_answer(world(), dialog, -1);
  activated = 1;
}

void confirm_no::on_key_press(eng::Key k) {
  if (k != eng::Key::Back) return;
  play_sfx(world(), sfx_click);
  on_release(x, y);
}

void confirm_no::dump_fields(nlohmann::json& out) const {
  g_rb::dump_fields(out);
  ENG_DUMP(out, dialog);
}

}  // namespace tx
