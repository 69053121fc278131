// The request log's one writer thread, for lines that may wait a moment.
//
// Every loop writing its own rounds to one file makes the loops queue on the
// file's locks in the kernel, and each small write costs a system call: two
// thirds of what a request's line cost. Lines that may wait (requests that
// went well) are handed over here and go out together, a few times a second
// in one write; lines that may not (errors, refusals) are still written by
// their loop before their answers.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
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

  // One per thread that hands lines over, so those threads never wait on
  // each other: only the writer, a few times a second, takes each one's lock.
  class Slot {
    friend class LogSink;
    std::mutex mutex;
    std::condition_variable room;  // the writer has taken what was held
    std::string pending;
  };
  Slot& slot();

  // Takes the batch's whole lines, leaving it empty (its room kept); they are
  // written within the interval. When the slot already holds its most (the
  // writer is stuck on a slow disk or a journal that reads slowly), waits
  // until the writer takes it, as a loop writing itself would wait.
  void take(Slot& slot, std::string& batch);

 private:
  void run();
  // Moves every slot's lines to `out`; true when the sink is stopping.
  bool collect(std::string& out);

  const int interval_ms_;
  std::mutex mutex_;  // guards the list of slots and the flags
  std::condition_variable wake_;
  std::deque<Slot> slots_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stopping_{false};
  bool soon_ = false;
  std::thread thread_;
};

}  // namespace tollix_server
