// Several clients uploading distinct results to one service until stopped,
// keeping what each answer said.
#pragma once

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tollix_test {

class UploadLoad {
 public:
  // Names are `prefix`, the client and a running number, unique per load.
  UploadLoad(int port, int clients, std::string prefix);
  ~UploadLoad();  // stops
  UploadLoad(const UploadLoad&) = delete;
  UploadLoad& operator=(const UploadLoad&) = delete;

  void stop();
  // Waits until `count` more answers of "0" than now have come, at most 20 s.
  bool wait_for_acknowledged(size_t count);
  bool wait_for_unavailable(size_t count);

  std::set<std::string> acknowledged() const;
  size_t acknowledged_count() const { return acked_; }
  size_t unavailable_count() const { return unavailable_; }
  // Answers that are neither "0" nor 503 "unavailable", as "status body".
  std::vector<std::string> unexpected() const;

 private:
  void client(int c);

  int port_;
  std::string prefix_;
  std::atomic<bool> stopping_{false};
  std::atomic<size_t> acked_{0};
  std::atomic<size_t> unavailable_{0};
  mutable std::mutex mutex_;
  std::set<std::string> acknowledged_;
  std::vector<std::string> unexpected_;
  std::vector<std::thread> clients_;
};

}  // namespace tollix_test
