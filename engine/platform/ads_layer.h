// The ad service as our own house-ad layer: banners and interstitials answered a fixed number of frames after
// each request, so the game's side of advertising runs and can be tested without an outside ad network.
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/instance.h"

namespace eng {

class PlatformServices;
class World;

struct BannerState {
  bool shown = false;
  std::string unit;
  int size_code = 0;
  double x = 0, y = 0;      // top-left corner, display pixels
  int width = 0, height = 0;  // display pixels
};

// Works only on Android and iOS, as the outside service would; on every other system each call does nothing.
class AdsLayer {
 public:
  static constexpr int kAnswerFrames = 30;  // frames between a request and its answer

  void attach(PlatformServices& p) { platform_ = &p; }

  void setup(const std::string& interstitial_unit);
  void test_device(const std::string& device_id);
  // The answer ("interstitial_load") goes to the instance with id asker.
  void load_interstitial(int asker);
  // "Ready" when one is loaded; "Loading", "Not ready", or "" while the service is not set up. Only one ad shows
  // at a time: a show while one is up does nothing.
  std::string interstitial_status() const;
  void show_interstitial();
  void interstitial_closed();  // the card was dismissed
  // The answer ("banner_load", with the size in display pixels) goes to asker.
  void add_banner(int asker, const std::string& unit, int size_code);
  void move_banner(double x, double y);
  void remove_banner();

  // Hands out the answers that are due; the layer's host instance calls it once a frame.
  void pump();
  // The house banner's text and font (game font id), drawn while a banner shows.
  void set_house_banner(int font, const std::string& text) {
    house_font_ = font;
    house_text_ = text;
  }

  // What the service was asked, for tests and the state dump.
  bool available() const;
  bool set_up() const { return set_up_; }
  const std::string& interstitial_unit() const { return interstitial_unit_; }
  const std::string& test_device_id() const { return test_device_; }
  bool interstitial_showing() const { return showing_; }
  int interstitial_loads() const { return loads_; }
  int interstitials_shown() const { return shown_; }
  int banner_requests() const { return banner_requests_; }
  const BannerState& banner() const { return banner_; }
  int pending_answers() const { return int(pending_.size()); }
  void dump(nlohmann::json& out) const;

  // Banner sizes in display pixels for a size code on a display: code 4 is the tablet banner (728 x 90 units),
  // any other the phone banner (320 x 50 units), scaled by the display's short side.
  static void banner_size(int size_code, int display_w, int display_h, int& w, int& h);

 private:
  struct Pending {
    int asker;
    long long due;  // frame in which the answer is posted (delivered the frame after)
    bool is_banner;
    std::string unit;
    int size_code;
  };
  enum class Inter { None, Loading, Ready };

  World* world() const;
  void ensure_host();

  PlatformServices* platform_ = nullptr;
  bool set_up_ = false;
  std::string interstitial_unit_, test_device_;
  Inter inter_ = Inter::None;
  bool showing_ = false;
  bool paused_before_ = false;
  int loads_ = 0, shown_ = 0, banner_requests_ = 0;
  BannerState banner_;
  std::vector<Pending> pending_;
  int host_ = -1;
  int house_font_ = 0;
  std::string house_text_;

  friend class house_ads;
};

// The layer's own instance: lives for the whole run once the service is set up, hands out the due answers each
// frame and draws the banner above everything, where the game last moved it.
class house_ads : public Instance {
  ENG_KIND(house_ads, Instance)
 public:
  void on_step() override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;
};

}  // namespace eng
