// Analytics layer: screen views and events appended to the storage area, one JSON object a line.
#include "engine/platform/analytics_layer.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>

#include "engine/platform/platform.h"
#include "engine/storage/storage.h"
#include "engine/core/world.h"

namespace eng {

void AnalyticsLayer::setup(const std::string& tracking_id, bool dry_run) {
  tracking_id_ = tracking_id;
  dry_run_ = dry_run;
}

void AnalyticsLayer::screen_view(const std::string& screen_name) {
  send({{"type", "screen_view"}, {"screen", screen_name}});
}

void AnalyticsLayer::event(const std::string& category, const std::string& action) {
  send({{"type", "event"}, {"category", category}, {"action", action}});
}

void AnalyticsLayer::send(nlohmann::json line) {
  line["tracking_id"] = tracking_id_;
  line["time"] = static_cast<long long>(std::time(nullptr));
  sent_.push_back(line);
  World* w = platform_ ? platform_->world() : nullptr;
  if (dry_run_ || !w) return;
  // The file only grows by whole lines, so earlier lines are never rewritten or lost.
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  const int fd = open_regular(w->storage_path(kFile), O_WRONLY | O_CREAT | O_APPEND);
  if (fd < 0) return;  // analytics failures are silent
  [[maybe_unused]] const ssize_t n = ::write(fd, text.data(), text.size());
  ::close(fd);
}

}  // namespace eng
