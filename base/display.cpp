// Display fitting: the view keeps the display's shape between the portrait or landscape bounds.
#include "base/display.h"

#include "engine/platform/device.h"
#include "engine/render/gfx.h"

namespace tx {

int mobile_device(eng::World& w) { return w.device().caps.handheld ? 1 : 0; }

namespace {

// A computer's window: the bounds' smallest view, smaller on a display too low for it.
void window_size(double display_h, const Bounds& b, double& vw, double& vh) {
  // Keeps 100 units of the display's height free. On a display 768 high the portrait window
  // becomes 668 high and 668 * 640 / 960 = 445.3 wide; on one 1080 high it stays 640 by 960.
  vw = b.min_w;
  vh = b.min_h;
  if (vh > display_h - 100) {
    vh = display_h - 100;
    vw = vh * b.min_w / b.min_h;
  }
}

}  // namespace

// Only the shape of the display counts, not its size. A phone of 1080 by 1920 has ratio 0.5625:
// the view starts at 540 by 960, too narrow, and grows to 640.125 by 1138.
eng::View fitted_view(double display_w, double display_h, bool handheld, const Bounds& b) {
  double vw = display_w, vh = display_h;
  if (!handheld) window_size(display_h, b, vw, vh);
  // Guards the division below: window_size gives a height of zero or less on a display at most 100
  // high.
  if (vw < 1) vw = 1;
  if (vh < 1) vh = 1;
  const double ratio = vw / vh;
  if (ratio > 1) {
    vw = b.min_w;
    vh = b.min_w / ratio;
  } else {
    vh = b.min_h;
    vw = ratio * b.min_h;
  }
  // The height moves in whole steps and the width follows from the ratio, so the shape holds while
  // a bound may be passed by a fraction.
  while (vw < b.min_w || vh < b.min_h) {
    vh += 1;
    vw = vh * ratio;
  }
  // Runs last, so the upper bounds win over the lower ones. A display of 1000 by 3000 grows to
  // about 640 by 1920 and is then cut back to 1400 high and 466.7 wide, below the smallest width.
  while (vw > b.max_w || vh > b.max_h) {
    vh -= 1;
    vw = vh * ratio;
  }
  return eng::View{0, 0, vw, vh};
}

namespace {

void apply_view(eng::World& w, const eng::View& v) {
  eng::Device& d = w.device();
  G(w).view_xorg = 0;
  G(w).view_yorg = 0;
  w.view = v;
  // Only the current scene and those after it take the new size.
  for (int s = w.scene(); s < w.scene_count(); ++s) {
    w.scene_desc(s).width = v.w;
    w.scene_desc(s).height = v.h;
  }
  w.gfx().set_view_size(int(v.w + 0.5), int(v.h + 0.5));
  if (!d.caps.screen_canvas) w.gfx().set_screen_canvas_enabled(false);
  // Multisample levels are reported as the sum of 2, 4 and 8 for each one supported.
  int aa = d.aa_levels;
  if (aa > 12) d.aa_samples = 8;
  else if (aa > 6) d.aa_samples = 4;
  else if (aa > 0) d.aa_samples = 2;
  if (aa > 0) {
    d.vsync = true;
    w.gfx().set_vsync(true);
  }
}

// The bounds the watcher fits a display to: a computer's view stands upright, a phone's turns with it.
const Bounds& bounds_for(double display_w, double display_h, bool handheld) {
  // A square handheld display counts as landscape, the same choice as in
  // check_orientation::on_create.
  return handheld && display_w >= display_h ? kLandscape : kPortrait;
}

}  // namespace

// On a computer the window may be smaller than the view, but both have the same shape: a window of
// 445 by 668 shows a view of 640 by 960.
void configure_view(eng::World& w, const Bounds& b) {
  w.debug("Configuring game view to your device...");
  const eng::Device& d = w.device();
  const bool handheld = mobile_device(w) != 0;
  if (!handheld) {
    double vw = 0, vh = 0;
    window_size(d.display_h, b, vw, vh);
    w.gfx().set_window_size(int(vw), int(vh));
    w.gfx().set_window_position(300, 10);
  } else {
    w.gfx().set_window_size(int(d.display_w), int(d.display_h));
  }
  apply_view(w, fitted_view(d.display_w, d.display_h, handheld, b));
}

// `held` is set first so that the watcher's step and scene start leave this view alone. Objects
// are placed last, when the view and the token size are both new.
void hold_view(eng::World& w, const eng::View& v) {
  if (auto* c = w.first<check_orientation>()) c->held = 1;
  apply_view(w, v);
  adjust_size(w);
  relocate_all(w);
}

void release_view(eng::World& w) {
  auto* c = w.first<check_orientation>();
  // A view that was not held is left as it is, so an extra call does nothing.
  if (!c || c->held == 0) return;
  c->held = 0;
  const eng::Device& d = w.device();
  const bool handheld = mobile_device(w) != 0;
  apply_view(w, fitted_view(d.display_w, d.display_h, handheld, bounds_for(d.display_w, d.display_h, handheld)));
  adjust_size(w);
  relocate_all(w);
}

void adjust_size(eng::World& w) {
  double s = 100;
  // Tokens grow only on views wider than 960, with fractions dropped: a width of 1400 gives 440 /
  // 9 = 48, so 148. Portrait views, at most 886 wide, keep 100.
  if (w.view.w > 960) s += double(static_cast<long long>(w.view.w - 960) / 9);
  G(w).token_size = s;
}

double orientation_code(eng::World& w) {
  auto* c = w.first<check_orientation>();
  return c ? c->orientation : -16384;
}

void adjust_y_if_ads(eng::Instance& inst) {
  eng::World& w = inst.world();
  // The lift is relative to the present `y`, so a second call without placing the object again
  // would raise it twice.
  if (truth(G(w).banner) && orientation_code(w) == 1) inst.y -= 125;
}

void relocate_all(eng::World& w) {
  w.each<Obj>([](Obj* o) { o->relocate(); });
}

void check_orientation::on_create() {
  // The watcher outlives scene changes, so the one init creates serves the whole run.
  persistent = true;
  orientation = -16384;
  skip = 0;
  change = 0;
  eng::World& w = world();
  if (!mobile_device(w)) {
    configure_view(w, kPortrait);
    orientation = 1;
  } else {
    const eng::Device& d = w.device();
    configure_view(w, d.display_w < d.display_h ? kPortrait : kLandscape);
    orientation = d.orientation;
    adjust_size(w);
  }
}

// On handhelds `change` is worked out afresh in each step; on a computer it is left by the Space
// key and taken up here.
void check_orientation::on_step() {
  eng::World& w = world();
  if (held != 0) return;
  if (mobile_device(w)) {
    const eng::Device& d = w.device();
    orientation = d.orientation;
    change = 0;
    // Refits only when display and view lie in opposite directions. A square display meets neither
    // test, so the view does not flip back and forth.
    if (d.display_w < d.display_h && w.view.w > w.view.h) {
      configure_view(w, kPortrait);
      change = 1;
    }
    if (d.display_w > d.display_h && w.view.w < w.view.h) {
      configure_view(w, kLandscape);
      change = 1;
    }
  }
  if (change == 1) {
    adjust_size(w);
    relocate_all(w);
    const std::string& s = w.scene_name();
    // A restart would begin the running game or splash again, so there the objects are only moved.
    // Other scenes restart, and `skip` makes on_scene_start pass over its own check once.
    if (s != "rm_playground" && s != "rm_splash") {
      skip = 1;
      w.restart_scene();
    }
    change = 0;
  }
}

void check_orientation::on_scene_start() {
  if (skip == 1) {
    skip = 0;
    return;
  }
  if (held != 0) return;
  eng::World& w = world();
  const double ww = w.gfx().window_width(), wh = w.gfx().window_height();
  if (ww < wh && w.view.w > w.view.h) {
    configure_view(w, kPortrait);
    adjust_size(w);
    relocate_all(w);
  } else if (ww > wh && w.view.w < w.view.h) {
    configure_view(w, kLandscape);
    adjust_size(w);
    relocate_all(w);
  }
}

void check_orientation::on_key_release(eng::Key k) {
  eng::World& w = world();
  if (k == eng::Key::Space && !mobile_device(w)) {
    // Codes 1 and 3 count as upright, so Space turns those to landscape and code 0, and anything
    // else to portrait and code 1.
    if (orientation == 1 || orientation == 3) {
      configure_view(w, kLandscape);
      orientation = 0;
    } else {
      configure_view(w, kPortrait);
      orientation = 1;
    }
    change = 1;
  } else if (k == eng::Key::R) {
    w.restart_program();
  }
}

void check_orientation::dump_fields(nlohmann::json& out) const {
  ENG_DUMP(out, orientation, change, skip, held);
}

}  // namespace tx
