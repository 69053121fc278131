// Local notifications layer: a small JSON file of the pending notifications, rewritten atomically on each change.
#include "engine/platform/notifications_layer.h"

#include <algorithm>
#include <ctime>

#include <nlohmann/json.hpp>

#include "engine/platform/platform.h"
#include "engine/storage/storage.h"
#include "engine/core/world.h"

namespace eng {

namespace {
constexpr size_t kMaxFileBytes = 1u << 20;
}  // namespace

double NotificationsLayer::now() const { return time_source ? time_source() : double(std::time(nullptr)); }

std::string NotificationsLayer::path() const {
  World* w = platform_ ? platform_->world() : nullptr;
  return w ? w->storage_path(kFile) : std::string();
}

NotificationsLayer::Store NotificationsLayer::load() {
  Store s;
  std::string text;
  const std::string p = path();
  if (p.empty() || !read_file(p, text, kMaxFileBytes)) return s;
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) {
    if (World* w = platform_->world()) w->debug("Pending notifications unreadable; starting with none.");
    return s;
  }
  if (j.contains("next_id") && j["next_id"].is_number_integer()) s.next_id = std::max(1LL, j["next_id"].get<long long>());
  if (!j.contains("pending") || !j["pending"].is_array()) return s;
  for (const auto& e : j["pending"]) {
    if (!e.is_object() || !e.contains("time") || !e["time"].is_number()) continue;
    Notification n;
    n.id = e.value("id", 0LL);
    n.time = e["time"].get<double>();
    n.title = e.value("title", std::string());
    n.body = e.value("body", std::string());
    n.data = e.value("data", std::string());
    s.next_id = std::max(s.next_id, n.id + 1);
    s.list.push_back(std::move(n));
  }
  return s;
}

bool NotificationsLayer::save(const Store& s) {
  nlohmann::json arr = nlohmann::json::array();
  for (const auto& n : s.list)
    arr.push_back({{"id", n.id}, {"time", n.time}, {"title", n.title}, {"body", n.body}, {"data", n.data}});
  nlohmann::json j = {{"next_id", s.next_id}, {"pending", std::move(arr)}};
  World* w = platform_ ? platform_->world() : nullptr;
  const std::string p = path();
  if (p.empty()) return false;
  return atomic_write(p, j.dump(1, ' ', false, nlohmann::json::error_handler_t::replace), w ? &w->log() : nullptr);
}

std::vector<Notification> NotificationsLayer::pending() {
  Store s = load();
  const double t = now();
  const size_t before = s.list.size();
  s.list.erase(std::remove_if(s.list.begin(), s.list.end(), [&](const Notification& n) { return n.time <= t; }),
               s.list.end());
  if (s.list.size() != before) save(s);
  return s.list;
}

int NotificationsLayer::cancel_by_data(const std::string& data) {
  Store s = load();
  const size_t before = s.list.size();
  s.list.erase(std::remove_if(s.list.begin(), s.list.end(), [&](const Notification& n) { return n.data == data; }),
               s.list.end());
  const int cancelled = int(before - s.list.size());
  if (cancelled > 0) save(s);
  return cancelled;
}

long long NotificationsLayer::schedule(double time, const std::string& title, const std::string& body,
                                       const std::string& data) {
  Store s = load();
  Notification n{s.next_id, time, title, body, data};
  s.list.push_back(n);
  ++s.next_id;
  return save(s) ? n.id : 0;
}

}  // namespace eng
