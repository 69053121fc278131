// Advertising on phones and tablets: interstitial cadence, banner requests and placement by orientation.
#include "services/ads.h"

#include "engine/platform/device.h"
#include "engine/render/gfx.h"
#include "engine/platform/platform.h"
#include "engine/core/world.h"
#include "services/addresses.h"
#include "base/assets.h"
#include "base/display.h"
#include "services/state.h"

namespace tx {

namespace {

// Keeps an interstitial requested ahead of need, offers it on every third call, and requests,
// places and removes a banner. The ads object makes requests under its own id, on_async takes in
// the answers, and on_step asks for the next interstitial and moves the banner when the view
// turns. The free functions share state with it through Globals::banner and the services state, so
// ads_InitAds, which creates it, comes before a banner request. The house card tells the ads layer
// when it closes.
eng::AdsLayer& layer(eng::World& w) { return w.platform().ads(); }

bool store_ads(eng::World& w) { return w.device().caps.store; }

int controller_id(eng::World& w) {
  ads* a = w.first<ads>();
  return a ? a->id() : -1;
}

// Accepts a flag sent as a boolean or as a number: 1 passes, 0 and 0.5 do not, and a string such
// as "true" counts as false.
bool truthy(const nlohmann::json& v) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() > 0.5;
  return false;
}

}  // namespace

void ads::on_create() {
  eng::World& w = world();
  Globals& gl = g();
  services::State& sv = services::state(world());
  persistent = true;
  gl.banner = 0;
  // Marks the request made below as pending, so on_step sends no second one before on_async clears
  // the flag.
  sv.interLoading = 1;
  bw = bh = 0;
  banner_position = -1;
  if (w.device().caps.store) {
    const bool ios = w.device().platform == eng::Platform::Ios;
    layer(w).setup(ios ? kAdsIosInterstitial : kAdsAndroidInterstitial);
    sv.bannerId = ios ? kAdsIosBanner : kAdsAndroidBanner;
    layer(w).load_interstitial(id());
    layer(w).test_device(ios ? kAdsIosTestDevice : kAdsAndroidTestDevice);
    layer(w).set_house_banner(fnt_arial, TOLLIX_SPLASH_ADDRESS);
  }
  w.debug("Ads init OK.");
}

void ads::on_step() {
  eng::World& w = world();
  Globals& gl = g();
  services::State& sv = services::state(world());
  // Runs every step, so interLoading limits it to one request at a time; once a shown interstitial
  // is no longer "Ready", this is where the next is requested.
  if (store_ads(w) && w.device().network && layer(w).interstitial_status() != "Ready" && sv.interLoading == 0) {
    layer(w).load_interstitial(id());
    sv.interLoading = 1;
  }
  if (gl.banner != 1) return;
  const double dw = w.device().display_w, dh = w.device().display_h;
  // The view decides the orientation, but the place is in display pixels: a 320 x 50 banner on a
  // 1280 x 720 display goes to (960, 0). banner_position holds the move to one per turn, and a
  // square view leaves the banner where it is.
  if (w.view.w > w.view.h && banner_position != 1) {
    layer(w).move_banner(dw - bw, 0);
    banner_position = 1;
  } else if (w.view.w < w.view.h && banner_position != 2) {
    layer(w).move_banner(dw / 2 - bw / 2, dh - bh);
    banner_position = 2;
  }
}

void ads::on_async(const eng::AsyncMessage& m) {
  if (!m.data.is_object() || !m.data.contains("type") || !m.data["type"].is_string()) return;
  eng::World& w = world();
  Globals& gl = g();
  services::State& sv = services::state(world());
  const std::string type = m.data["type"].get<std::string>();
  if (type == "banner_load") {
    if (!m.data.contains("loaded") || !truthy(m.data["loaded"])) return;
    gl.banner = 1;
    // Forgets the old placement, so the next on_step places the new banner even if the orientation
    // has not changed.
    banner_position = -1;
    bw = m.data.value("width", 0.0);
    bh = m.data.value("height", 0.0);
    w.debug("Banner loaded!");
  } else if (type == "interstitial_load") {
    w.debug("Interstitial loaded!");
    sv.interLoading = 0;
  }
}

void ads::dump_fields(nlohmann::json& out) const {
  ENG_DUMP(out, bw, bh, banner_position);
}

void house_interstitial::on_step() { shown_frames += 1; }

void house_interstitial::on_draw() {
  eng::Gfx& gr = gfx();
  const eng::View& v = world().view;
  const Globals& gl = g();
  draw_veil(gl.c_background, 1);
  const double cx = v.x + v.w / 2, cy = v.y + v.h / 2;
  gr.set_colour(eng::c_white);
  gr.round_rect(cx - 280, cy - 180, cx + 280, cy + 180, 24);
  gr.image(swf_splash, cx, cy - 30, 4, 4, 0, eng::c_white, 1);
  gr.set_font(fnt_arial);
  gr.set_colour(eng::c_black);
  gr.text(cx, cy + 130, TOLLIX_SPLASH_ADDRESS);
  // The close mark in the corner, where ads keep theirs; a tap anywhere closes the card.
  gr.image(swf_ring, v.x + v.w - 60, v.y + 60, 0.6, 0.6, 0, gl.c_foreground, 1);
  gr.image(swf_ok, v.x + v.w - 60, v.y + 60, 0.3, 0.3, 0, gl.c_foreground, 1);
}

// The base goes first, so an overlay still open has the modal slot again before the ads layer
// hears of the closing.
void house_interstitial::on_destroy() {
  modal_overlay::on_destroy();
  world().platform().ads().interstitial_closed();
}

void house_interstitial::dump_fields(nlohmann::json& out) const {
  modal_overlay::dump_fields(out);
  ENG_DUMP(out, shown_frames);
}

double ads_InitAds(eng::World& w) {
  w.debug("Initializing ads...");
  w.create<ads>(0, 0);
  Globals& gl = G(w);
  services::State& sv = services::state(w);
  sv.inter_count = 3;
  gl.banner = 0;
  return 0;
}

double ads_AddBanner(eng::World& w) {
  if (store_ads(w) && w.device().network) ads_addbanner_addbanner(w);
  return 0;
}

double ads_addbanner_addbanner(eng::World& w) {
  Globals& gl = G(w);
  services::State& sv = services::state(w);
  if (gl.banner == 1) {
    w.debug("There was a banner already!");
    return 0;
  }
  w.debug("Add banner");
  const int cls = w.device().device_class;
  if (cls == 2 || cls == 3) {
    layer(w).add_banner(controller_id(w), sv.bannerId, 4);
    w.debug("Tablet banner");
  } else {
    layer(w).add_banner(controller_id(w), sv.bannerId, 1);
    w.debug("Phone banner");
  }
  return 0;
}

double ads_RemoveBanner(eng::World& w) {
  Globals& gl = G(w);
  if (gl.banner == 1) {
    w.debug("Remove banner");
    layer(w).remove_banner();
    gl.banner = 0;
  }
  return 0;
}

double ads_ShowInterstitial(eng::World& w) {
  if (!store_ads(w)) return -1;
  services::State& sv = services::state(w);
  // Starting from 3, two calls leave 2 and 1 and only log; the third reaches 0, resets to 3 and
  // tries to show. The reset does not depend on success, so an interstitial that is not ready
  // waits three more calls.
  sv.inter_count -= 1;
  if (sv.inter_count == 0) {
    sv.inter_count = 3;
    ads_ForceInterstitial(w);
  } else {
    w.debug("No interstitial yet! (" + eng::number_text(sv.inter_count) + ")...");
  }
  return 0;
}

double ads_ForceInterstitial(eng::World& w) {
  if (!store_ads(w)) return -1;
  if (layer(w).interstitial_status() == "Ready") {
    w.debug("Show Interstitial");
    layer(w).show_interstitial();
  } else {
    w.debug("Interstitial not ready yet.");
  }
  return 0;
}

}  // namespace tx
