// The maker's news message and game counts, read from an operator-edited file.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tollix_server {

// Defaults answer a message numbered 0, which no installed game shows, and five games.
struct MakerInfo {
  long long message_number = 0;
  long long times_to_show = 0;
  std::string text_spanish;
  std::string text_other;
  long long games_ios = 5;
  long long games_android = 5;
};

// Reads "key = value" lines ("#" or ";" starts a comment line, "[section]" lines
// are ignored). Keys: message_number, times_to_show, text_spanish, text_other,
// games_ios, games_android. A bad line leaves its default and adds a warning.
MakerInfo parse_maker_file(std::string_view text, std::vector<std::string>& warnings);

// "0|<number>|<times>|<spanish>|<other>|"; "|" cannot travel inside a field.
std::string message_answer(const MakerInfo& info);

// Serves the file's current content: re-read when its size or time stamp
// changes, looked at no more than once a second so requests stay cheap.
class MakerSource {
 public:
  explicit MakerSource(std::string path);
  MakerInfo current();

 private:
  void reload_if_changed();

  std::string path_;
  std::mutex mutex_;
  MakerInfo info_;
  std::chrono::steady_clock::time_point next_look_{};
  long long seen_size_ = -2;
  long long seen_mtime_ns_ = -2;
};

}  // namespace tollix_server
