// Local notifications as our own layer: the pending ones kept in "notifications.json" in the storage area, so
// they outlive the run that scheduled them, as the system's would.
#pragma once
#include <string>
#include <vector>

namespace eng {

class PlatformServices;

struct Notification {
  long long id = 0;
  double time = 0;  // when it is due, seconds since 1970 (UTC)
  std::string title, body, data;
};

struct PendingNotifications {
  long long next_id = 1;
  std::vector<Notification> list;
};

// The file's text read as the layer reads it. A file that is not a JSON object gives none; an entry of the wrong
// shape (a field of the wrong type, an id out of range) is dropped and its index added to `dropped`, so one damaged
// entry neither stops the game nor loses the others.
PendingNotifications parse_pending_notifications(const std::string& text, bool& unreadable,
                                                 std::vector<size_t>& dropped);

class NotificationsLayer {
 public:
  static constexpr const char* kFile = "notifications.json";

  void attach(PlatformServices& p) { platform_ = &p; }
  // The pending notifications in the order they were scheduled. Those already due have been delivered by the
  // system and are no longer pending.
  std::vector<Notification> pending();
  // Cancels every pending notification whose data text is `data`; returns how many.
  int cancel_by_data(const std::string& data);
  // Returns the new notification's id (0 when it could not be stored).
  long long schedule(double time, const std::string& title, const std::string& body, const std::string& data);

  // The clock (seconds since 1970); time_source replaces it in tests.
  double now() const;
  double (*time_source)() = nullptr;

 private:
  using Store = PendingNotifications;
  Store load();
  bool save(const Store& s);
  std::string path() const;

  PlatformServices* platform_ = nullptr;
};

}  // namespace eng
