// The contact buttons: where each leads on the running system, and shown only on the last how-to page.
#include "screens/contact_buttons.h"

#include <algorithm>

#include "engine/platform/device.h"
#include "engine/platform/platform.h"
#include "engine/render/gfx.h"
#include "engine/core/world.h"
#include "kit/sound.h"
#include "services/addresses.h"
#include "base/assets.h"
#include "base/display.h"
#include "screens/state.h"

namespace tx {

namespace {

bool on_ios(eng::World& w) { return w.device().platform == eng::Platform::Ios; }

// The contact targets by index: the app link on iOS where the service has an app, the web form elsewhere.
struct ContactTarget {
  const char* ios;
  const char* other;
};
constexpr ContactTarget kContacts[4] = {
    {kMakerSocialApp, kMakerSocialWeb},
    {kMakerMicroblogApp, kMakerMicroblogWeb},
    {kMakerWebsite, kMakerWebsite},
    {kMakerMail, kMakerMail},
};

constexpr double kLastHowtoPage = 8;

}  // namespace

void contact_button::on_create() {
  g_reubicable::on_create();
  image_index = world().count<contact_button>() - 1;
  x_centered = 1;
  y_centered = 1;
  x_offset = (image_index - 1.5) * 130;
  visible = false;
}

void contact_button::on_step() {
  eng::World& w = world();
  const double code = orientation_code(w);
  // Below the last page's text and, in the low landscape view, clear of the bottom row of buttons.
  y_offset = (code == 0 || code == 2) ? 160 : 150;
  place();
  const bool shown = screens::state(w).page == kLastHowtoPage;
  visible = shown;
  sprite = shown ? swf_contact_0 + int(image_index) : -1;
}

void contact_button::on_release(double, double) {
  if (!visible) return;
  play_sfx(world(), sfx_click);
  world().platform().open_url(target());
}

const char* contact_button::target() const {
  const ContactTarget& t = kContacts[size_t(std::clamp(int(image_index), 0, 3))];
  return on_ios(world()) ? t.ios : t.other;
}

void contact_button::on_draw() {
  const Globals& gl = g();
  gfx().image(swf_ring, x, y, 1, 1, 0, gl.c_foreground, 1);
  gfx().image(swf_contact_0 + int(image_index), x, y, 0.5, 0.5, 0, gl.c_foreground, 1);
}

void contact_button::dump_fields(nlohmann::json& out) const {
  g_reubicable::dump_fields(out);
  ENG_DUMP(out, image_index);
  out["target"] = target();
}

}  // namespace tx
