// A tiny HTTP service on a loopback port standing in for the leaderboard and the maker's message service, with
// the ways a real one fails: answering late, closing in the middle of an answer, answering far too much.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tx_faults {

enum class Fault {
  none,            // "|" for fetches, "0" for uploads, a message and a game count for the maker's paths
  late,            // the right answer, but only after `late_seconds`
  cut_off,         // headers promise 1000 bytes, 10 arrive, the connection closes
  huge,            // a 100 MB answer
  closed_at_once,  // the connection closes as soon as the request has arrived
};

class StubService {
 public:
  StubService();
  ~StubService();
  bool ok() const { return listen_fd_ >= 0; }
  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Which requests fail, and how; the others get the sound answer.
  void set_fault(Fault f, bool uploads_only = false);
  double late_seconds = 3;

  // Request lines seen so far ("GET /tollix/getscores.php?tb=0"), and the bodies of uploads.
  std::vector<std::string> requests();
  std::vector<std::string> upload_bodies();
  int count(const std::string& prefix);

 private:
  void accept_loop();
  void serve(int fd);
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> fault_{0};
  std::atomic<bool> uploads_only_{false};
  std::mutex mu_;
  std::vector<std::string> requests_, bodies_;
  std::thread acceptor_;
  std::vector<std::thread> workers_;
};

// A loopback port on which nothing listens: connections to it are refused.
int refused_port();

}  // namespace tx_faults
