// Fuzz target: "notifications.json" as the notifications layer reads it; whatever is kept must write out and read
// back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/platform/notifications_layer.h"

// Parses the input, rebuilds the two-key file from what was kept and parses that text again,
// trapping if the second pass finds it unreadable, drops an entry, or gets another count or
// next_id.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bool unreadable = false;
  std::vector<size_t> dropped;
  const eng::PendingNotifications p =
      eng::parse_pending_notifications(std::string(reinterpret_cast<const char*>(data), size), unreadable, dropped);
  nlohmann::json arr = nlohmann::json::array();
  for (const auto& n : p.list) {
    // Kept ids run from 0 to next_id - 1, so next_id itself is unused.
    if (n.id < 0 || n.id >= p.next_id) __builtin_trap();
    arr.push_back({{"id", n.id}, {"time", n.time}, {"title", n.title}, {"body", n.body}, {"data", n.data}});
  }
  // The replace handler swaps invalid UTF-8 for U+FFFD; the default one would throw here.
  const std::string text = nlohmann::json{{"next_id", p.next_id}, {"pending", arr}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::vector<size_t> again;
  const eng::PendingNotifications back = eng::parse_pending_notifications(text, unreadable, again);
  if (unreadable || !again.empty() || back.list.size() != p.list.size() || back.next_id != p.next_id) __builtin_trap();
  return 0;
}
