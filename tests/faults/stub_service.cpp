// The stub service: one thread accepting on 127.0.0.1, one per connection, every answer closing its connection.
#include "tests/faults/stub_service.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace tx_faults {

namespace {

// 104857600 bytes, which is exactly 1600 of the 64 KiB chunks sent for `Fault::huge`.
constexpr size_t kHugeBytes = 100u << 20;

// `send` may take only part of the data, so this loops until all is out. MSG_NOSIGNAL turns a
// client that hung up into a false return; without it SIGPIPE would end the whole test process.
bool send_all(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = ::send(fd, data, n, MSG_NOSIGNAL);
    if (w <= 0) return false;
    data += w;
    n -= size_t(w);
  }
  return true;
}
bool send_all(int fd, const std::string& s) { return send_all(fd, s.data(), s.size()); }

// The limit holds for each single receive or send, not for the whole exchange. It keeps a silent
// client from blocking a worker, and with it the destructor's join, for ever.
void set_timeouts(int fd, int seconds) {
  timeval tv{seconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Chooses the healthy reply by searching the whole request line for a script name; anything
// unmatched, such as a leaderboard fetch, gets a lone "|".
std::string sound_answer(const std::string& target) {
  // Message 2 is not newer than a fresh install's, so no dialog comes up over the play.
  if (target.find("getmess.php") != std::string::npos) return "0|2|1|hola|hello|";
  if (target.find("ag.php") != std::string::npos || target.find("ig.php") != std::string::npos) return "9";
  if (target.find("savescores.php") != std::string::npos) return "0";
  return "|";
}

}  // namespace

StubService::StubService() {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) return;
  // The port stays 0, so the kernel picks a free one and `getsockname` reads it back into `a`.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_fd_, 64) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(listen_fd_);
    listen_fd_ = -1;
    return;
  }
  port_ = ntohs(a.sin_port);
  // Started last, because the loop uses `listen_fd_` from its first pass.
  acceptor_ = std::thread([this] { accept_loop(); });
}

StubService::~StubService() {
  // The order matters: only the acceptor adds to `workers_`, so it must be joined before the
  // socket it polls is closed and before the vector is walked.
  stop_ = true;
  if (acceptor_.joinable()) acceptor_.join();
  if (listen_fd_ >= 0) ::close(listen_fd_);
  for (auto& t : workers_) t.join();
}

void StubService::set_fault(Fault f, bool uploads_only) {
  // Stored before `fault_`, while `serve` loads `fault_` first, so a request that sees the new
  // fault also sees the scope set with it.
  uploads_only_ = uploads_only;
  fault_ = int(f);
}

std::vector<std::string> StubService::requests() {
  std::lock_guard<std::mutex> l(mu_);
  return requests_;
}

std::vector<std::string> StubService::upload_bodies() {
  std::lock_guard<std::mutex> l(mu_);
  return bodies_;
}

int StubService::count(const std::string& prefix) {
  std::lock_guard<std::mutex> l(mu_);
  int n = 0;
  for (const auto& r : requests_) n += r.rfind(prefix, 0) == 0;
  return n;
}

void StubService::accept_loop() {
  while (!stop_) {
    pollfd p{listen_fd_, POLLIN, 0};
    // Waking every 50 ms lets the loop notice `stop_` even when no one connects.
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    workers_.emplace_back([this, fd] { serve(fd); });
  }
}

void StubService::serve(int fd) {
  set_timeouts(fd, 5);
  std::string in;
  char buf[4096];
  size_t head_end = std::string::npos;
  while ((head_end = in.find("\r\n\r\n")) == std::string::npos && in.size() < 65536) {
    const ssize_t r = ::recv(fd, buf, sizeof buf, 0);
    if (r <= 0) break;
    in.append(buf, size_t(r));
  }
  // A request whose head never completes is dropped unanswered and is not recorded.
  if (head_end == std::string::npos) {
    ::close(fd);
    return;
  }
  const std::string line = in.substr(0, in.find("\r\n"));
  size_t length = 0;
  for (const char* h : {"Content-Length:", "content-length:"}) {
    const size_t at = in.find(h);
    // A match past `head_end` lies in the body and is ignored. Without the header `length` stays 0
    // and no body is awaited.
    if (at != std::string::npos && at < head_end) length = std::strtoul(in.c_str() + at + std::strlen(h), nullptr, 10);
  }
  while (in.size() < head_end + 4 + length) {
    const ssize_t r = ::recv(fd, buf, sizeof buf, 0);
    if (r <= 0) break;
    in.append(buf, size_t(r));
  }
  const bool upload = line.rfind("POST ", 0) == 0;
  {
    // Recorded before any fault is played, so failed attempts count too. The lock ends with this
    // block, so a slow answer does not hold up `count`.
    std::lock_guard<std::mutex> l(mu_);
    const size_t sp = line.rfind(' ');
    // Drops the protocol version: "GET /a HTTP/1.1" is kept as "GET /a".
    requests_.push_back(sp == std::string::npos ? line : line.substr(0, sp));
    if (upload) bodies_.push_back(in.substr(head_end + 4, length));
  }

  Fault f = Fault(fault_.load());
  if (uploads_only_ && !upload) f = Fault::none;
  const std::string body = sound_answer(line);
  auto answer = [&](const std::string& b) {
    send_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(b.size()) +
                     "\r\nConnection: close\r\n\r\n" + b);
  };
  switch (f) {
    case Fault::none: answer(body); break;
    case Fault::late: {
      // Sleeps in 20 ms slices so that destroying the stub cuts the delay short.
      const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(late_seconds);
      while (!stop_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      answer(body);
      break;
    }
    case Fault::cut_off:
      // Promises 1000 bytes but sends 10 before the close, so the client can tell the body is
      // incomplete.
      send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n|cut|0|0|1");
      break;
    case Fault::huge: {
      if (!send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kHugeBytes) + "\r\n\r\n")) break;
      std::string chunk(64 * 1024, '|');
      for (size_t sent = 0; sent < kHugeBytes && !stop_; sent += chunk.size())
        if (!send_all(fd, chunk)) break;
      break;
    }
    case Fault::closed_at_once: break;
  }
  ::close(fd);
}

int refused_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);  // bound, never listened on, closed: connecting is refused
  return ntohs(a.sin_port);
}

}  // namespace tx_faults
