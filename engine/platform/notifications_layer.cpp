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
// Each public operation reads the whole file through load(), works on that list in memory and
// writes it back with save() when it changed, so the layer holds no list between calls. Parsing
// keeps the sound entries and a next id above all of theirs. Without a platform or world the path
// is empty: loading then gives an empty store and saving fails.
constexpr size_t kMaxFileBytes = 1u << 20;
// Whole numbers below this are exact as doubles, and larger ones cannot round to below it, so
// comparing ids as doubles is exact.
constexpr double kMaxId = 9007199254740992.0;  // 2^53
}  // namespace

double NotificationsLayer::now() const { return time_source ? time_source() : double(std::time(nullptr)); }

std::string NotificationsLayer::path() const {
  World* w = platform_ ? platform_->world() : nullptr;
  return w ? w->storage_path(kFile) : std::string();
}

PendingNotifications parse_pending_notifications(const std::string& text, bool& unreadable,
                                                 std::vector<size_t>& dropped) {
  PendingNotifications s;
  unreadable = false;
  // With exceptions off, broken JSON gives a discarded value, which fails the object test below
  // like any other wrong top-level type.
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) {
    unreadable = true;
    return s;
  }
  // Ids stay well inside a long long, so the next one can always be counted up.
  auto id_in_range = [](const nlohmann::json& v) {
    return v.is_number_integer() && v.get<double>() >= 0 && v.get<double>() < kMaxId;
  };
  if (auto it = j.find("next_id"); it != j.end() && id_in_range(*it)) s.next_id = std::max(1LL, it->get<long long>());
  const auto pending = j.find("pending");
  if (pending == j.end() || !pending->is_array()) return s;
  for (size_t i = 0; i < pending->size(); ++i) {
    const nlohmann::json& e = (*pending)[i];
    // Runs only once is_object() has passed in the test below; contains() comes first because e is
    // const and e[key] may not name a missing key.
    auto text_or_absent = [&](const char* key) { return !e.contains(key) || e[key].is_string(); };
    if (!e.is_object() || !e.contains("time") || !e["time"].is_number() || (e.contains("id") && !id_in_range(e["id"])) ||
        !text_or_absent("title") || !text_or_absent("body") || !text_or_absent("data")) {
      dropped.push_back(i);
      continue;
    }
    Notification n;
    n.id = e.value("id", 0LL);
    n.time = e["time"].get<double>();
    n.title = e.value("title", std::string());
    n.body = e.value("body", std::string());
    n.data = e.value("data", std::string());
    // A stored next_id of 3 with a kept entry of id 7 gives 8, so a new id never repeats a kept
    // one.
    s.next_id = std::max(s.next_id, n.id + 1);
    s.list.push_back(std::move(n));
  }
  return s;
}

NotificationsLayer::Store NotificationsLayer::load() {
  std::string text;
  const std::string p = path();
  if (p.empty() || !read_file(p, text, kMaxFileBytes)) return {};
  bool unreadable = false;
  std::vector<size_t> dropped;
  Store s = parse_pending_notifications(text, unreadable, dropped);
  if (World* w = platform_->world()) {
    if (unreadable) w->debug("Pending notifications unreadable; starting with none.");
    for (size_t i : dropped) w->debug("Pending notification " + std::to_string(i) + " damaged; dropped.");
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
  // Invalid UTF-8 in a text is written as the replacement character; the default handler would
  // throw.
  return atomic_write(p, j.dump(1, ' ', false, nlohmann::json::error_handler_t::replace), w ? &w->log() : nullptr);
}

std::vector<Notification> NotificationsLayer::pending() {
  Store s = load();
  const double t = now();
  const size_t before = s.list.size();
  s.list.erase(std::remove_if(s.list.begin(), s.list.end(), [&](const Notification& n) { return n.time <= t; }),
               s.list.end());
  // The result may be ignored: if the save fails, the next call filters the due entries out again.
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
  // Ids start at 1, which leaves 0 free to mean failure.
  return save(s) ? n.id : 0;
}

}  // namespace eng
