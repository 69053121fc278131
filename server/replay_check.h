// Plays uploads' recorded games again on threads of its own, each with one of the game's players, behind a bounded
// queue: never on a loop, and past the queue an upload is turned away as busy.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "validate.h"

namespace replay {
class Player;
}

namespace tollix_server {

struct ReplayVerdict {
  bool verified = false;
  std::string reason;  // why it was refused, for the log
  double seconds = 0;  // spent playing it
};

// Plays `upload.replay` with `player` and compares what it gives with the upload's claim; sets `replay_seed`.
ReplayVerdict check_replay(replay::Player& player, Upload& upload);

class ReplayChecker {
 public:
  // Called on a checker thread with the upload and what its game gave.
  using Done = std::function<void(Upload, const ReplayVerdict&)>;
  // `threads` games are played at once; `queue` uploads may wait for one.
  ReplayChecker(size_t threads, size_t queue);
  ~ReplayChecker();  // stop()
  ReplayChecker(const ReplayChecker&) = delete;
  ReplayChecker& operator=(const ReplayChecker&) = delete;

  // False, and `done` never called, when the queue is full or the checker stopped.
  bool post(Upload upload, Done done);
  // Plays what was posted, then joins the threads.
  void stop();

 private:
  void run();

  struct Job {
    Upload upload;
    Done done;
  };
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  const size_t queue_;
  std::vector<std::thread> threads_;
};

}  // namespace tollix_server
