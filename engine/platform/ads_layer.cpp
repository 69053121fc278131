// House-ad layer: the ad service's calls and answers, and the instance that times the answers and draws the banner.
#include "engine/platform/ads_layer.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/device.h"
#include "engine/render/gfx.h"
#include "engine/platform/platform.h"
#include "engine/core/world.h"

namespace eng {

namespace {
// A native banner sits above everything the program draws, transitions included.
constexpr int kBannerDepth = -1000000;
}  // namespace

// Null until a platform is set and a world attached to it, so callers test the result before use.
World* AdsLayer::world() const { return platform_ ? platform_->world() : nullptr; }

bool AdsLayer::available() const {
  World* w = world();
  if (!w) return false;
  return w->device().caps.store;
}

// Queued answers are delivered from the host's step and the banner is drawn by it, so there has to
// be one. It is looked up by id rather than held by pointer: if the world no longer finds it, a
// new one is made.
void AdsLayer::ensure_host() {
  World* w = world();
  if (!w) return;
  if (host_ >= 0 && w->find(host_)) return;
  house_ads* h = w->create<house_ads>(0, 0);
  h->persistent = true;
  h->depth = kBannerDepth;
  host_ = h->id();
}

// Does nothing without a store. Clearing pending_ means requests from before the call get no
// answer. The request counters and the test device are kept.
void AdsLayer::setup(const std::string& interstitial_unit) {
  if (!available()) return;
  // A restarted program sets the service up anew: nothing of the last run's ads is left.
  if (showing_) interstitial_closed();
  // The other calls that change ad state test this flag, so before a successful setup they have no
  // effect.
  set_up_ = true;
  interstitial_unit_ = interstitial_unit;
  inter_ = Inter::None;
  banner_ = BannerState{};
  pending_.clear();
  ensure_host();
}

void AdsLayer::test_device(const std::string& device_id) {
  if (set_up_) test_device_ = device_id;
}

// loads_ counts requests, including those that join a load already under way, so it can exceed the
// number of answers.
void AdsLayer::load_interstitial(int asker) {
  World* w = world();
  if (!set_up_ || !w) return;
  ++loads_;
  if (inter_ == Inter::Loading) return;  // the outstanding load answers this request too
  if (inter_ == Inter::None) inter_ = Inter::Loading;  // a loaded ad stays loaded
  // If kAnswerFrames were 3, a request in frame 100 would fall due in frame 102. A request made
  // while an ad is ready is queued as well, so it still gets an answer.
  pending_.push_back({asker, w->frame_number() + kAnswerFrames - 1, false, interstitial_unit_, 0});
}

std::string AdsLayer::interstitial_status() const {
  if (!set_up_) return "";
  switch (inter_) {
    case Inter::Ready: return "Ready";
    case Inter::Loading: return "Loading";
    default: return "Not ready";
  }
}

void AdsLayer::show_interstitial() {
  World* w = world();
  // One ad at a time: a show while one is up is refused, as the service does.
  if (!set_up_ || !w || inter_ != Inter::Ready || showing_) return;
  // Showing uses the ad up; another show needs a new load first.
  inter_ = Inter::None;
  ++shown_;
  // The ad covers the program, which the system pauses until the ad is closed.
  paused_before_ = w->device().paused;
  // The old pause state is saved just before this, so a program that was already paused stays
  // paused after the ad.
  w->device().paused = true;
  showing_ = true;
  // Called last, with showing_ already set, so a presenter that reports the close at once still
  // gets the pause state restored.
  if (platform_->presenters.interstitial) platform_->presenters.interstitial();
}

// Repeated calls are harmless: the second finds showing_ false and leaves the pause state alone.
void AdsLayer::interstitial_closed() {
  if (!showing_) return;
  showing_ = false;
  if (World* w = world()) w->device().paused = paused_before_;
}

// Nothing is shown yet; the banner appears when pump handles the answer. Requests are not merged,
// so of several answered online the last sets unit and size.
void AdsLayer::add_banner(int asker, const std::string& unit, int size_code) {
  World* w = world();
  if (!set_up_ || !w) return;
  ++banner_requests_;
  pending_.push_back({asker, w->frame_number() + kAnswerFrames - 1, true, unit, size_code});
}

// May come before the banner has loaded, since the position is kept apart from the load and pump
// does not touch it.
void AdsLayer::move_banner(double x, double y) {
  if (!set_up_) return;
  banner_.x = x;
  banner_.y = y;
}

void AdsLayer::remove_banner() {
  if (!set_up_) return;
  banner_.shown = false;
}

// Scales a nominal size by the display's short side. On 1080x1920 the density is 1080 / 360 = 3,
// giving 960x150; size code 4 on 1536x2048 gives 1536 / 768 = 2, so 1456x180. The max with 1 keeps
// the density above zero.
void AdsLayer::banner_size(int size_code, int display_w, int display_h, int& w, int& h) {
  const double short_side = std::max(1, std::min(display_w, display_h));
  const bool tablet = size_code == 4;
  const double density = short_side / (tablet ? 768.0 : 360.0);
  w = int(std::lround((tablet ? 728 : 320) * density));
  h = int(std::lround((tablet ? 90 : 50) * density));
}

// Answers every request whose frame has come, in the order asked. Success depends on the network
// at this moment, not when the request was made.
void AdsLayer::pump() {
  World* w = world();
  if (!w || pending_.empty()) return;
  const long long now = w->frame_number();
  std::vector<Pending> due;
  // Waiting entries move to the front and due ones to the back, both in their old order: with dues
  // 12, 10, 11 in frame 11, 12 stays and 10, 11 are answered.
  auto split = std::stable_partition(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.due > now; });
  due.assign(std::make_move_iterator(split), std::make_move_iterator(pending_.end()));
  // The due entries leave the queue before any is handled, so a request added meanwhile cannot
  // disturb the loop below.
  pending_.erase(split, pending_.end());
  const bool online = w->device().network;
  for (const Pending& p : due) {
    AsyncMessage m;
    m.source = "ads";
    if (p.is_banner) {
      // Offline, the answer carries no width or height and a banner already up is left as it was.
      m.data = {{"type", "banner_load"}, {"loaded", online}};
      if (online) {
        int bw = 0, bh = 0;
        banner_size(p.size_code, w->device().display_w, w->device().display_h, bw, bh);
        banner_.shown = true;
        banner_.unit = p.unit;
        banner_.size_code = p.size_code;
        banner_.width = bw;
        banner_.height = bh;
        m.data["width"] = bw;
        m.data["height"] = bh;
      }
    } else {
      // Offline, only a load in progress falls back to None; an ad that was already ready remains
      // so.
      if (online) inter_ = Inter::Ready;
      else if (inter_ == Inter::Loading) inter_ = Inter::None;
      m.data = {{"type", "interstitial_load"}, {"loaded", online}};
    }
    w->post_async(p.asker, std::move(m));
  }
}

void AdsLayer::dump(nlohmann::json& out) const {
  out["set_up"] = set_up_;
  out["interstitial_unit"] = interstitial_unit_;
  out["test_device"] = test_device_;
  out["interstitial_status"] = interstitial_status();
  out["interstitial_showing"] = showing_;
  out["interstitial_loads"] = loads_;
  out["interstitials_shown"] = shown_;
  out["banner_requests"] = banner_requests_;
  out["banner"] = {{"shown", banner_.shown}, {"unit", banner_.unit},     {"size_code", banner_.size_code},
                   {"x", banner_.x},         {"y", banner_.y},           {"width", banner_.width},
                   {"height", banner_.height}};
  out["pending_answers"] = pending_.size();
}

void house_ads::on_step() { world().platform().ads().pump(); }

void house_ads::on_draw() {
  World& w = world();
  const AdsLayer& ads = w.platform().ads();
  const BannerState& b = ads.banner();
  if (!b.shown || b.width <= 0) return;
  // Display pixels to view pixels: the view is drawn over the whole display.
  const double sx = w.view.w / std::max(1, w.device().display_w);
  const double sy = w.view.h / std::max(1, w.device().display_h);
  // With a view 640 wide on a display 1280 wide, sx is 0.5: a banner at x 100, 320 wide, runs from
  // 50 to 210 right of the view's left edge.
  const double x1 = w.view.x + b.x * sx, y1 = w.view.y + b.y * sy;
  const double x2 = x1 + b.width * sx, y2 = y1 + b.height * sy;
  Gfx& g = w.gfx();
  g.set_alpha(1);
  g.set_colour(rgb(0x15161A));
  g.rect(x1, y1, x2, y2);
  g.set_colour(rgb(0xE65F2B));
  // The strip along the top is 6% of the banner's height, but at least 2 view units so it stays
  // visible on small banners.
  g.rect(x1, y1, x2, y1 + std::max(2.0, (y2 - y1) * 0.06));
  g.rect(x1 + 2, y1 + 2, x2 - 2, y2 - 2, true);
  if (!ads.house_text_.empty()) {
    g.set_font(ads.house_font_);
    g.set_colour(rgb(0xF3F1E2));
    g.set_halign(HAlign::Center);
    g.set_valign(VAlign::Middle);
    g.text((x1 + x2) / 2, (y1 + y2) / 2, ads.house_text_);
    g.set_valign(VAlign::Top);
  }
}

void house_ads::dump_fields(nlohmann::json& out) const { world().platform().ads().dump(out); }

}  // namespace eng
