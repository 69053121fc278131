// Several clients uploading distinct results to one service (see upload_load.h).
#include "upload_load.h"

#include <httplib.h>

#include <chrono>

#include "server_process.h"

namespace tollix_test {

namespace {

// Runs client threads that post scores over HTTP until told to stop, and sorts the answers into
// acknowledged, unavailable and unexpected. The constructor starts the threads, which share the
// atomic stop flag and counters and, under one mutex, the acknowledged names and the odd answers.
// A caller can wait for further answers, polled every 2 ms, and then stop the load and read what
// was collected.
bool wait_until_at_least(const std::atomic<size_t>& counter, size_t target) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (counter < target && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return counter >= target;
}

}  // namespace

UploadLoad::UploadLoad(int port, int clients, std::string prefix) : port_(port), prefix_(std::move(prefix)) {
  for (int c = 0; c < clients; ++c) clients_.emplace_back([this, c] { client(c); });
}

UploadLoad::~UploadLoad() { stop(); }

// A second call finds nothing left to join, so the destructor may follow an explicit stop().
// Clients look at the flag between requests, so the join can last as long as a request under way.
void UploadLoad::stop() {
  stopping_ = true;
  for (std::thread& t : clients_) {
    if (t.joinable()) t.join();
  }
}

// The target is fixed at the call: with 7 acknowledged and a count of 3 it waits for 10.
bool UploadLoad::wait_for_acknowledged(size_t count) { return wait_until_at_least(acked_, acked_ + count); }

bool UploadLoad::wait_for_unavailable(size_t count) {
  return wait_until_at_least(unavailable_, unavailable_ + count);
}

std::set<std::string> UploadLoad::acknowledged() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return acknowledged_;
}

std::vector<std::string> UploadLoad::unexpected() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return unexpected_;
}

void UploadLoad::client(int c) {
  httplib::Client http("127.0.0.1", port_);
  http.set_connection_timeout(2, 0);
  http.set_read_timeout(10, 0);
  for (long long n = 0; !stopping_; ++n) {
    const std::string name = prefix_ + std::to_string(c) + "-" + std::to_string(n);
    auto res = http.Post("/tollix/savescores.php?", upload_body(name, 1000 + n % 5000, c, c % 3),
                         "application/x-www-form-urlencoded");
    if (!res) {
      // The service is gone or restarting; try again shortly.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    if (res->status == 200 && res->body == "0") {
      std::lock_guard<std::mutex> lock(mutex_);
      acknowledged_.insert(name);
      // Raised after the insert, so whoever sees the new count also finds the name in
      // acknowledged().
      ++acked_;
    } else if (res->status == 503 && res->body == "unavailable") {
      ++unavailable_;
      // A client backs off a little, as the game's uploader does.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } else {
      std::lock_guard<std::mutex> lock(mutex_);
      unexpected_.push_back(std::to_string(res->status) + " " + res->body);
    }
  }
}

}  // namespace tollix_test
