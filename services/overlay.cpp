// Modal overlay base: the modal slot taken and handed back, taps and the Back key; the platform's presenters.
#include "services/overlay.h"

#include "engine/render/gfx.h"
#include "engine/platform/platform.h"
#include "engine/core/world.h"
#include "services/ads.h"
#include "services/analytics.h"
#include "services/maker.h"
#include "services/screenshot.h"

namespace tx {

void modal_overlay::on_create() {
  eng::World& w = world();
  persistent = true;
  depth = kDepthOverlay - w.count<modal_overlay>();
  w.set_modal(this);
}

void modal_overlay::on_destroy() {
  eng::World& w = world();
  if (w.modal()) return;  // the slot was not this overlay's
  // The newest overlay still showing takes the keys back.
  modal_overlay* top = nullptr;
  w.each<modal_overlay>([&](modal_overlay* o) { top = o; });
  if (top) w.set_modal(top);
}

void modal_overlay::on_press(double, double) { pressed_ = true; }

void modal_overlay::on_release(double px, double py) {
  // A touch that began before the overlay opened is not a tap on it.
  if (!pressed_) return;
  pressed_ = false;
  on_tap(px, py);
}

void modal_overlay::on_key_release(eng::Key k) {
  if (k == eng::Key::Back) on_back();
}

void modal_overlay::draw_veil(eng::Colour c, double alpha) {
  eng::Gfx& gr = gfx();
  const eng::View& v = world().view;
  gr.set_colour(c);
  gr.set_alpha(alpha);
  gr.rect(v.x, v.y, v.x + v.w, v.y + v.h);
  gr.set_alpha(1);
}

void modal_overlay::dump_fields(nlohmann::json& out) const {
  out["modal"] = world().modal() == this;
}

void start_platform_services(eng::World& w) {
  eng::PlatformServices& p = w.platform();
  p.set_app_schemes(std::string(TOLLIX_APP_SCHEMES));
  p.presenters.interstitial = [&w] { w.create<house_interstitial>(0, 0); };
  p.presenters.rating_prompt = [&w](const eng::RatingPrompt& r) {
    rate_prompt* d = w.create<rate_prompt>(0, 0);
    d->question = r.question;
    d->accept = r.accept;
    d->decline = r.decline;
    d->url = r.url;
  };
  p.presenters.message = [&w](const std::string& text) { w.create<system_message>(0, 0)->text = text; };
  p.presenters.note = [&w](const std::string& text) { w.create<share_note>(0, 0)->text = text; };
}

}  // namespace tx
