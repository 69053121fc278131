// The platform's outside services as this program's own layers: on the desktop and in the headless driver they
// record what was asked, so the game's side of each service can be seen and tested.
#pragma once
#include <string>
#include <vector>

namespace eng {

class World;

class PlatformServices {
 public:
  void attach(World& w) { world_ = &w; }
  World* world() const { return world_; }

  // Opening an address: only http, https, mailto and the allowed app schemes; never through a shell.
  // Headless it is only logged and recorded.
  bool open_url(const std::string& url);
  void set_app_schemes(const std::vector<std::string>& schemes) { app_schemes_ = schemes; }
  const std::vector<std::string>& opened() const { return opened_; }

 private:
  World* world_ = nullptr;
  std::vector<std::string> app_schemes_;
  std::vector<std::string> opened_;
};

}  // namespace eng
