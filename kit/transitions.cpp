// Scene transitions: each locks input, changes the scene at its moment, animates over the new picture and unlocks.
#include "kit/transitions.h"

#include "engine/render/gfx.h"
#include "engine/core/world.h"
#include "kit/widgets.h"

namespace tx {

namespace {

constexpr int kRmMenu = 2, kRmMenu2 = 3;
constexpr double kAlphaStep = 0.05;  // 20 frames per direction

// The end of every transition: input back, and it goes with the next scene change if removal were to fail.
void finish(Obj& t) {
  t.g().active = 1;
  t.persistent = false;
  t.destroy();
}

void start_common(Obj& t) {
  t.persistent = true;
  t.depth = kDepthTransition;
  t.g().active = 0;
}

void cover_view(Obj& t, eng::Colour c, double alpha) {
  eng::Gfx& gr = t.gfx();
  const eng::View& v = t.world().view;
  gr.set_colour(c);
  gr.set_alpha(alpha);
  gr.rect(v.x, v.y, v.x + v.w, v.y + v.h);
  gr.set_alpha(1);
}

}  // namespace

// --- cross-fade ---

void rt_fade_to::on_create() {
  start_common(*this);
  destination = world().scene();
  eng::Gfx& gr = gfx();
  canvas_was_enabled = gr.screen_canvas_enabled();
  gr.set_screen_canvas_enabled(true);
  alpha = 1;
  step = 0;
}

void rt_fade_to::on_draw() {
  eng::Gfx& gr = gfx();
  const eng::View& v = world().view;
  if (step > 0) {
    // A snapshot that could not be made still lets the fade run its course, so input is never left locked.
    if (snapshot >= 0) gr.snapshot_draw(snapshot, v.x, v.y, alpha);
    alpha -= kAlphaStep;
    if (alpha < kRoundingSlack) {
      finish(*this);
      return;
    }
  }
  // Drawn last (the lowest depth), so the picture so far is the whole old scene.
  if (step == 0 && gr.screen_canvas_exists()) {
    snapshot = gr.snapshot_image(0, 0, int(v.w + 0.5), int(v.h + 0.5));
    gr.set_screen_canvas_enabled(canvas_was_enabled);
    world().goto_scene(destination);
    step = 1;
  }
}

void rt_fade_to::on_destroy() {
  if (snapshot >= 0) gfx().snapshot_free(snapshot);
  snapshot = -1;
}

rt_fade_to::~rt_fade_to() {
  // Dropped by a scene change or a restart, the removal handler does not run; the image must still go.
  if (snapshot >= 0 && world().services().gfx) world().gfx().snapshot_free(snapshot);
}

void rt_fade_to::dump_fields(nlohmann::json& out) const {
  ENG_DUMP(out, destination, alpha, step, snapshot, canvas_was_enabled);
}

// --- fade from a colour ---

void rt_fade_in::on_create() {
  start_common(*this);
  destination = world().scene();
}

void rt_fade_in::on_step() {
  if (world().scene() != destination) world().goto_scene(destination);
  alpha += alpha_change;
  if (alpha < kRoundingSlack) finish(*this);
}

void rt_fade_in::on_draw() { cover_view(*this, colour, alpha); }

void rt_fade_in::dump_fields(nlohmann::json& out) const {
  ENG_DUMP(out, destination, colour, alpha, alpha_change);
}

// --- fade to a colour and back ---

void rt_fade_colour::on_create() {
  start_common(*this);
  destination = world().scene();
}

void rt_fade_colour::on_step() {
  alpha += alpha_change;
  if (alpha_change > 0) {
    if (alpha > 1 - kRoundingSlack) {
      alpha = 1;
      alpha_change = -kAlphaStep;
      // Even towards the scene already showing: that scene starts again under the full colour.
      world().goto_scene(destination);
    }
  } else if (alpha < kRoundingSlack) {
    finish(*this);
  }
}

void rt_fade_colour::on_draw() { cover_view(*this, colour, alpha); }

void rt_fade_colour::dump_fields(nlohmann::json& out) const {
  ENG_DUMP(out, destination, colour, alpha, alpha_change);
}

// --- scripts ---

void rt_fadeto(eng::World& w, int scene) {
  // A cross-fade still waiting to leave for that scene answers this request too: another would capture the same
  // picture and lay it over the first, holding the old scene up longer and a screenful of memory more.
  bool waiting = false;
  w.each<class rt_fade_to>([&](const class rt_fade_to* t) { waiting |= t->step == 0 && t->destination == scene; });
  if (!waiting) w.create<class rt_fade_to>(0, 0)->destination = scene;
}

void rt_fade_in(eng::World& w, int scene, eng::Colour colour) {
  auto* t = w.create<class rt_fade_in>(0, 0);
  t->destination = scene;
  t->colour = colour;
}

void rt_fade_colour(eng::World& w, int scene, eng::Colour colour) {
  auto* t = w.create<class rt_fade_colour>(0, 0);
  t->destination = scene;
  t->colour = colour;
}

void menu_fade(eng::World& w, double page) { menu_fade(w, page, G(w).c_background); }

void menu_fade(eng::World& w, double page, eng::Colour colour) {
  G(w).current_menu = page;
  rt_fade_in(w, w.scene() == kRmMenu ? kRmMenu2 : kRmMenu, colour);
}

}  // namespace tx
