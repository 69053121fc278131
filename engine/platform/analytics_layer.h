// The analytics service as our own layer: each screen view and event becomes one JSON line in "analytics.jsonl".
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace eng {

class PlatformServices;

class AnalyticsLayer {
 public:
  static constexpr const char* kFile = "analytics.jsonl";

  void attach(PlatformServices& p) { platform_ = &p; }
  // With dry_run on, nothing is written (the service would send nothing); the calls are still recorded.
  void setup(const std::string& tracking_id, bool dry_run);
  void screen_view(const std::string& screen_name);
  void event(const std::string& category, const std::string& action);

  const std::string& tracking_id() const { return tracking_id_; }
  // Everything sent during this run, as written.
  const std::vector<nlohmann::json>& sent() const { return sent_; }

 private:
  void send(nlohmann::json line);

  PlatformServices* platform_ = nullptr;
  std::string tracking_id_;
  bool dry_run_ = false;
  std::vector<nlohmann::json> sent_;
};

}  // namespace eng
