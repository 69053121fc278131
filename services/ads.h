// Advertising: the ad controller that keeps an interstitial loaded and places the banner, the six scripts the game
// calls, and the house interstitial card shown in place of an outside ad.
#pragma once
#include "services/overlay.h"

namespace tx {

class ads : public Obj {
  ENG_KIND(ads, Obj)
 public:
  double bw = 0, bh = 0;        // banner size in display pixels, as the service reported it
  double banner_position = -1;  // -1 not placed yet, 1 top right, 2 bottom centre

  void on_create() override;
  void on_step() override;
  void on_async(const eng::AsyncMessage& m) override;
  void dump_fields(nlohmann::json& out) const override;
};

// A full-screen card that a tap or the Back key closes.
class house_interstitial : public modal_overlay {
  ENG_KIND(house_interstitial, modal_overlay)
 public:
  double shown_frames = 0;
  void on_step() override;
  void on_draw() override;
  void on_destroy() override;
  void dump_fields(nlohmann::json& out) const override;
};

// Each returns -1 where it does nothing because the device is not a mobile one, else 0; callers ignore it.
double ads_InitAds(eng::World& w);
double ads_AddBanner(eng::World& w);
double ads_addbanner_addbanner(eng::World& w);
double ads_RemoveBanner(eng::World& w);
double ads_ShowInterstitial(eng::World& w);
double ads_ForceInterstitial(eng::World& w);

}  // namespace tx
