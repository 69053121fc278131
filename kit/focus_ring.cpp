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
// Pixels between a widget's edge and the ring, how far it breathes out, the ring's width and its shadow's offset;
// the least gap and width it keeps at the view's edge.
constexpr double kGap = 7;
constexpr double kBreath = 2;
constexpr double kBand = 6;
constexpr double kShadow = 2;
constexpr double kMinGap = 1;
constexpr double kMinBand = 3;
// Frames the ring follows the nearest token after a sum while the board settles, and waits for a widget to answer
// again after a dialog.
constexpr int kSeekFrames = 40;
constexpr int kResumeWait = 30;

}  // namespace

void focus_ring::on_create() {
  persistent = true;
  depth = kDepthTransition - 10;
}

void focus_ring::on_scene_start() {
  focused = claimed = resume = last_focused_ = -1;
  // The kind to come back to outlives the scene: "no" on the leave dialog starts the main page afresh.
  seek_ = wait_ = 0;
  last_arrow_ = false;
  settle = 2;
}

bool focus_ring::reachable(const Obj* o, bool dialog) {
  if (!o->focusable()) return false;
  return !dialog || o->is<answer_button>();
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
  seek_ = 0;  // the player's own move wins
  if (Obj* o = current(); o && o->focus_key(k)) {
    shown = 1;
    return;
  }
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
        // The press may take it away at once (the last token of a sum).
        last_x_ = o->x;
        last_y_ = o->y;
        last_arrow_ = o->arrow_target();
        o->press_by_key();
      } else {
        step_through(field, 1);
      }
      break;
    default: break;
  }
}

Obj* focus_ring::new_claimant() const {
  // A widget claims the ring or not for its whole life, so the claimants change only with the list.
  if (claimants_of_ != world().list_version()) {
    claimants_of_ = world().list_version();
    claimants_.clear();
    world().each<Obj>([&](Obj* o) {
      if (o->claims_focus()) claimants_.push_back(o);
    });
  }
  const bool dialog = world().count<confirm>() > 0;
  for (auto it = claimants_.rbegin(); it != claimants_.rend(); ++it) {
    if (!(*it)->alive() || !reachable(*it, dialog)) continue;
    return (*it)->id() != claimed ? *it : nullptr;
  }
  return nullptr;
}

Obj* focus_ring::nearest_arrow_target(double x, double y) const {
  Obj* best = nullptr;
  double best_d = 0;
  for (Obj* o : targets(true)) {
    if (!o->arrow_target()) continue;  // a dialog's buttons, while one is open
    const double d = (o->x - x) * (o->x - x) + (o->y - y) * (o->y - y);
    if (!best || d < best_d) {
      best = o;
      best_d = d;
    }
  }
  return best;
}

void focus_ring::on_step() {
  pulse = std::fmod(pulse + 1, 120);
  if (world().pointer().pressed) shown = 0;  // the player took the mouse
  // New widgets find their places in their first update; reading order waits for it.
  if (settle > 0) --settle;
  const bool dialog = world().count<confirm>() > 0;
  // A claim moves the ring even while it is hidden: Enter from a player who took the mouse answers it too.
  if (Obj* c = new_claimant()) {
    resume = last_focused_;
    const eng::Instance* r = world().find(resume);
    resume_kind_ = r ? &r->kind() : nullptr;
    focused = claimed = c->id();
    seek_ = wait_ = 0;
  }
  if (seek_ > 0) {
    // The tokens around still glide after a sum (a refill lands where the sum was): the nearest until they rest.
    --seek_;
    if (Obj* n = nearest_arrow_target(last_x_, last_y_)) focused = n->id();
  } else if (!current() && settle == 0 && !dialog) {  // in a dialog only its claim moves the ring
    Obj* next = nullptr;
    auto* back = dynamic_cast<Obj*>(world().find(resume));
    // A page rebuilt behind the dialog (the main page after "no") has the same button anew.
    if ((!back || !back->alive()) && resume_kind_) {
      world().each<Obj>([&](Obj* o) {
        if (!back && &o->kind() == resume_kind_ && reachable(o, dialog)) back = o;
      });
    }
    // Where the ring was before a dialog may take a few frames to answer again once it closes.
    const bool waiting = (resume_kind_ || (back && back->alive())) && wait_ < kResumeWait;
    if (back && back->alive() && reachable(back, dialog)) next = back;
    // A sum took the token away: the nearest free one, not the start of the page.
    if (!next && last_arrow_ && (next = nearest_arrow_target(last_x_, last_y_))) seek_ = kSeekFrames;
    if (!next && !waiting && truth(shown)) {
      const std::vector<Obj*> list = targets(false);
      if (!list.empty()) next = list.front();
    }
    if (next) {
      focused = next->id();
    } else if (waiting) {
      ++wait_;
    } else if (truth(shown)) {
      focused = -1;
    }
    if (next || !waiting) {
      resume = -1;
      resume_kind_ = nullptr;
      wait_ = 0;
    }
  }
  if (const Obj* o = current()) {
    // A dialog's buttons are not where to come back to once it closes.
    if (!dialog) last_focused_ = o->id();
    if (seek_ == 0) {
      last_x_ = o->x;
      last_y_ = o->y;
      last_arrow_ = o->arrow_target();
    }
  }
  const Obj* o = truth(shown) ? current() : nullptr;
  world().keyboard().set_field(o && o->text_field() ? o->id() : -1);
}

void focus_ring::band(const Obj& o, double& cx, double& cy, double& hw, double& hh, double& gap, double& width,
                      double& breath) const {
  o.focus_extent(hw, hh);
  o.focus_centre(cx, cy);
  // Room up to the view's edges, the shadow's two pixels off the right and bottom ones.
  const eng::View& v = world().view;
  const double room_x = std::min(cx - v.x, v.x + v.w - cx - kShadow);
  const double room_y = std::min(cy - v.y, v.y + v.h - cy - kShadow);
  double over = std::max(hw + kGap + kBreath + kBand - room_x, hh + kGap + kBreath + kBand - room_y);
  // Near an edge the ring first stops breathing, then comes closer, then narrows: it stays whole in the view.
  breath = kBreath - std::clamp(over, 0.0, kBreath);
  over -= kBreath;
  gap = kGap - std::clamp(over, 0.0, kGap - kMinGap);
  over -= kGap - kMinGap;
  width = kBand - std::clamp(over, 0.0, kBand - kMinBand);
}

void focus_ring::on_draw() {
  const Obj* o = current();
  if (!truth(shown) || !o || !o->visible) return;
  double cx = 0, cy = 0, hw = 0, hh = 0, gap = 0, width = 0, breath = 0;
  band(*o, cx, cy, hw, hh, gap, width, breath);
  eng::Gfx& gr = gfx();
  const Globals& gl = g();
  // Breathes out and in once every two seconds.
  const double grow = gap + breath * std::sin(pulse / 120 * 2 * M_PI);
  const bool round = std::fabs(hw - hh) < 4;
  auto outline = [&](double dx, double dy, eng::Colour c) {
    gr.set_colour(c);
    gr.set_alpha(1);
    // An even band outside the widget's extent, whatever its size: scaled, a ring image round the mode wheel
    // would be a band as wide as the names under it.
    if (round) {
      gr.ring(cx + dx, cy + dy, hw + grow, hw + grow + width);
      return;
    }
    for (double i = 0; i < width; i += 0.5) {
      const double r = std::min(hh + grow, 24.0) + i;
      gr.round_rect(cx + dx - hw - grow - i, cy + dy - hh - grow - i, cx + dx + hw + grow + i, cy + dy + hh + grow + i,
                    r, true);
    }
  };
  // Drawn like the title: a shadow two pixels down and right, then the accent colour.
  outline(kShadow, kShadow, gl.c_scoreboard_b);
  outline(0, 0, gl.c_foreground);
  gr.set_alpha(1);
}

void focus_ring::dump_fields(nlohmann::json& out) const {
  out["focused"] = focused;
  const Obj* o = current();
  out["focused_kind"] = o ? o->kind().name : "";
  out["shown"] = shown;
  out["claimed"] = claimed;
  out["resume"] = resume;
}

}  // namespace tx
