// The request log's one writer thread, for lines that may wait a moment.
//
// Every loop writing its own rounds to one file makes the loops queue on the
// file's locks in the kernel, and each small write costs a system call: two
// thirds of what a request's line cost. Lines that may wait (requests that
// went well) are handed over here and go out together, a few times a second
// in one write; lines that may not (errors, refusals) are still written by
// their loop before their answers.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace tollix_server {

class LogSink {
 public:
  explicit LogSink(int interval_ms = 10);
  ~LogSink();
  LogSink(const LogSink&) = delete;
  LogSink& operator=(const LogSink&) = delete;

  void start();
  // Writes everything handed over, then ends the thread; lines handed over
  // after it are written at once by their caller.
  void stop();

  // Takes the batch's whole lines, leaving it empty (its room kept); they are
  // written within the interval.
  void take(std::string& batch);

 private:
  void run();

  const int interval_ms_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::string pending_;
  bool running_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tollix_server
