// The platform's outside services as this program's own layers: on the desktop and in the headless driver they
// record what was asked, so the game's side of each service can be seen and tested.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/platform/ads_layer.h"
#include "engine/platform/analytics_layer.h"
#include "engine/platform/notifications_layer.h"
#include "engine/platform/share_layer.h"

namespace eng {

class World;

struct RatingPrompt {
  std::string question, accept, decline, url;
};

// How the system's own screens look is the game's business: it puts in the functions that show them
// (unset: the request is only recorded).
struct Presenters {
  std::function<void()> interstitial;
  std::function<void(const RatingPrompt&)> rating_prompt;
  std::function<void(const std::string&)> message;
  std::function<void(const std::string&)> note;  // a short note that goes by itself
};

class PlatformServices {
 public:
  void attach(World& w);
  World* world() const { return world_; }

  AdsLayer& ads() { return ads_; }
  const AdsLayer& ads() const { return ads_; }
  AnalyticsLayer& analytics() { return analytics_; }
  NotificationsLayer& notifications() { return notifications_; }
  ShareLayer& share() { return share_; }

  // Opening an address: only http, https, mailto and the allowed app schemes; never through a shell.
  // Headless it is only logged and recorded.
  bool open_url(const std::string& url);
  void set_app_schemes(const std::vector<std::string>& schemes) { app_schemes_ = schemes; }
  // "a,b,c" as the build settings give the schemes.
  void set_app_schemes(const std::string& comma_separated);
  const std::vector<std::string>& opened() const { return opened_; }

  // The system's rating prompt: accepting opens the address.
  void rating_prompt(const std::string& question, const std::string& accept, const std::string& decline,
                     const std::string& url);
  const std::vector<RatingPrompt>& rating_prompts() const { return rating_prompts_; }

  // A non-blocking message dialog showing one text.
  void message(const std::string& text);
  const std::vector<std::string>& messages() const { return messages_; }

  Presenters presenters;

  // Everything the services were asked during this run, for the state dump.
  void dump(nlohmann::json& out) const;

 private:
  World* world_ = nullptr;
  AdsLayer ads_;
  AnalyticsLayer analytics_;
  NotificationsLayer notifications_;
  ShareLayer share_;
  std::vector<std::string> app_schemes_;
  std::vector<std::string> opened_;
  std::vector<RatingPrompt> rating_prompts_;
  std::vector<std::string> messages_;
};

}  // namespace eng
