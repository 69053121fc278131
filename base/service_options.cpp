// Service addresses from the options, the page or the build.
#include "base/service_options.h"

#include "engine/core/app.h"
#include "engine/core/world.h"
#include "engine/platform/device.h"

namespace tx {

std::string service_address(eng::World& w, const char* option, const std::string& built, const char* page_path) {
  if (const std::string* url = w.options ? w.options->extra_value(option) : nullptr) return *url;
  const eng::Device& d = w.device();
  if (d.caps.page && !d.page_origin.empty()) return d.page_origin + page_path;
  return built;
}

}  // namespace tx
