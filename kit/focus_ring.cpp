// Focus ring: reading order for Tab and Up/Down, nearest-in-direction for the field's arrow targets, Enter as a
// touch; drawn above everything, transitions included, so it never hides.
#include "kit/focus_ring.h"

#include <algorithm>
#include <cmath>

#include "base/assets.h"
#include "engine/platform/keyboard.h"
#include "engine/render/gfx.h"
#include "kit/widgets.h"

namespace tx {

namespace {

// Widgets whose centres lie within this many pixels up or down share a row in reading order.
constexpr double kRowSlack = 40;
// Pixels between a widget's edge and the ring, and the ring's width.
constexpr double kGap = 9;
constexpr double kThickness = 5;

}  // namespace

void focus_ring::on_create() {
  persistent = true;
  depth = kDepthTransition - 10;
}

void focus_ring::on_scene_start() {
  focused = -1;
  settle = 2;
}

bool focus_ring::reachable(const Obj* o, bool dialog) {
  if (!o->focusable()) return false;
  return !dialog || o->is(confirm_yes::kind_info()) || o->is(confirm_no::kind_info());
}

Obj* focus_ring::current() const {
  auto* o = dynamic_cast<Obj*>(world().find(focused));
  return o && o->alive() && reachable(o, world().count<confirm>() > 0) ? o : nullptr;
}

std::vector<Obj*> focus_ring::targets(bool arrows) const {
  std::vector<Obj*> out;
  const bool dialog = world().count<confirm>() > 0;
  world().each<Obj>([&](Obj* o) {
    if (o == this || !reachable(o, dialog)) return;
    if (!dialog && o->arrow_target() != arrows) return;
    out.push_back(o);
  });
  std::stable_sort(out.begin(), out.end(), [](const Obj* a, const Obj* b) {
    if (std::fabs(a->y - b->y) > kRowSlack) return a->y < b->y;
    return a->x < b->x;
  });
  return out;
}

void focus_ring::step_through(bool arrows, int dir) {
  const std::vector<Obj*> list = targets(arrows);
  shown = 1;
  if (list.empty()) return;
  auto it = std::find(list.begin(), list.end(), current());
  int i = it == list.end() ? (dir > 0 ? -1 : 0) : int(it - list.begin());
  i = (i + dir + int(list.size())) % int(list.size());
  focused = list[size_t(i)]->id();
}

void focus_ring::move_toward(double dx, double dy) {
  const std::vector<Obj*> list = targets(true);
  shown = 1;
  if (list.empty()) return;
  const Obj* from = current();
  if (!from || !from->arrow_target()) {
    focused = list.front()->id();
    return;
  }
  // The nearest target ahead in that direction, a step to the side counting twice a step ahead.
  const Obj* best = nullptr;
  double best_cost = 0;
  for (const Obj* o : list) {
    const double vx = o->x - from->x, vy = o->y - from->y;
    const double ahead = vx * dx + vy * dy;
    if (o == from || ahead <= 1) continue;
    const double side = std::fabs(vx * dy - vy * dx);
    const double cost = ahead + 2 * side;
    if (!best || cost < best_cost) {
      best = o;
      best_cost = cost;
    }
  }
  if (best) focused = best->id();
}

void focus_ring::on_key_press(eng::Key k) {
  using eng::Key;
  const bool field = !targets(true).empty() && world().count<confirm>() == 0;
  switch (k) {
    case Key::Tab: step_through(false, 1); break;
    case Key::BackTab: step_through(false, -1); break;
    case Key::Down:
      if (field) move_toward(0, 1);
      else step_through(false, 1);
      break;
    case Key::Up:
      if (field) move_toward(0, -1);
      else step_through(false, -1);
      break;
    // Elsewhere Left and Right are the mode wheel's.
    case Key::Left:
      if (field) move_toward(-1, 0);
      break;
    case Key::Right:
      if (field) move_toward(1, 0);
      break;
    case Key::Enter:
      if (Obj* o = current()) {
        shown = 1;
        o->press_by_key();
      } else {
        step_through(field, 1);
      }
      break;
    default: break;
  }
}

void focus_ring::on_step() {
  pulse = std::fmod(pulse + 1, 120);
  if (world().pointer().pressed) shown = 0;  // the player took the mouse
  // New widgets find their places in their first update; reading order waits for it.
  if (settle > 0) --settle;
  if (truth(shown) && !current() && settle == 0) {
    const std::vector<Obj*> list = targets(false);
    focused = list.empty() ? -1 : list.front()->id();
  }
  const Obj* o = truth(shown) ? current() : nullptr;
  world().keyboard().set_field(o && o->text_field() ? o->id() : -1);
}

void focus_ring::on_draw() {
  const Obj* o = current();
  if (!truth(shown) || !o || !o->visible) return;
  double hw = 0, hh = 0;
  o->focus_extent(hw, hh);
  eng::Gfx& gr = gfx();
  const Globals& gl = g();
  // Breathes out and in by two pixels once every two seconds.
  const double grow = kGap + 2 * std::sin(pulse / 120 * 2 * M_PI);
  auto outline = [&](double dx, double dy, eng::Colour c, double alpha) {
    gr.set_colour(c);
    gr.set_alpha(alpha);
    if (std::fabs(hw - hh) < 4) {
      // The buttons' own ring image, anti-aliased: its stroke runs from 41.5 to 49.5 of its 100 px.
      const double scale = (hw + grow) / 41.5;
      gr.image(swf_ring, o->x + dx, o->y + dy, scale, scale, 0, c, alpha);
      return;
    }
    for (double i = 0; i < kThickness; i += 0.5) {
      const double r = std::min(hh + grow, 24.0) + i;
      gr.round_rect(o->x + dx - hw - grow - i, o->y + dy - hh - grow - i, o->x + dx + hw + grow + i,
                    o->y + dy + hh + grow + i, r, true);
    }
  };
  // Drawn like the title: a shadow two pixels down and right, then the accent colour.
  outline(2, 2, gl.c_scoreboard_b, 1);
  outline(0, 0, gl.c_foreground, 1);
  gr.set_alpha(1);
}

void focus_ring::dump_fields(nlohmann::json& out) const {
  out["focused"] = focused;
  const Obj* o = current();
  out["focused_kind"] = o ? o->kind().name : "";
  out["shown"] = shown;
}

}  // namespace tx
