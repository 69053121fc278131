// HTTP front, first half: binding, the epoll loops and dealing out new connections.
#include "http_front.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "http_front_detail.h"
#include "log.h"

namespace tollix_server {

namespace front_detail {

// Counts on the monotonic clock, so setting the system time neither expires deadlines nor extends
// them. Only differences between two readings mean anything.
int64_t steady_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

namespace {

const char* status_text(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Error";
  }
}

}  // namespace

// A whole answer for connections refused before any request is parsed. It announces the close, so
// the caller has to close the socket after sending it.
std::string canned(int status, std::string_view body) {
  return "HTTP/1.1 " + std::to_string(status) + " " + status_text(status) +
         "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + std::string(body);
}

// An eventfd takes exactly eight bytes and adds them to its counter. The result can be ignored: a
// write refused because the counter is full means the descriptor is readable already.
void wake(int fd) {
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t w = ::write(fd, &one, sizeof one);
}

}  // namespace front_detail

namespace {

// For an address family other than the two handled, `ip` becomes empty and `port` keeps the
// caller's value.
void address_text(const sockaddr_storage& ss, std::string& ip, int& port) {
  char buf[INET6_ADDRSTRLEN] = "";
  if (ss.ss_family == AF_INET) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(&ss);
    inet_ntop(AF_INET, &a->sin_addr, buf, sizeof buf);
    port = ntohs(a->sin_port);
  } else if (ss.ss_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(&ss);
    inet_ntop(AF_INET6, &a->sin6_addr, buf, sizeof buf);
    port = ntohs(a->sin6_port);
  }
  ip = buf;
}

}  // namespace

using namespace front_detail;

HttpFront::HttpFront(FrontSettings settings, RequestHandler handler, BlockingTest may_block)
    : settings_(std::move(settings)), handler_(std::move(handler)), may_block_(std::move(may_block)) {}

// stop() may have run before: joined threads are no longer joinable and closed descriptors are -1,
// so a second call does nothing harmful.
HttpFront::~HttpFront() { stop(); }

bool HttpFront::start(std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port_text = std::to_string(settings_.port);
  const int gai = getaddrinfo(settings_.host.c_str(), port_text.c_str(), &hints, &found);
  if (gai != 0) {
    error = "cannot resolve " + settings_.host + ": " + gai_strerror(gai);
    return false;
  }
  // Tries the resolved addresses in order and keeps the first that can be both bound and listened
  // on, so a name with several addresses still gives one listening socket.
  for (addrinfo* ai = found; ai != nullptr && listen_fd_ < 0; ai = ai->ai_next) {
    // Non-blocking, because accept_all() calls accept until the queue is empty and would otherwise
    // hang its loop there.
    const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) continue;
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, ai->ai_addr, ai->ai_addrlen) == 0 && ::listen(fd, 4096) == 0) {
      listen_fd_ = fd;
    } else {
      error = std::strerror(errno);
      ::close(fd);
    }
  }
  freeaddrinfo(found);
  if (listen_fd_ < 0) {
    error = "cannot listen on " + settings_.host + ":" + port_text + ": " + error;
    return false;
  }
  // Asks the kernel for the real address: with port 0 in the settings, it picks a free port that
  // is known only from here.
  sockaddr_storage bound{};
  socklen_t len = sizeof bound;
  getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&bound), &len);
  address_text(bound, local_ip_, port_);
  // Held only to be given up: closing it frees one descriptor, with which accept_all() can take a
  // waiting connection when the process has none left.
  spare_fd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

  for (size_t i = 0; i < std::max<size_t>(1, settings_.io_threads); ++i) {
    auto loop = std::make_unique<Loop>();
    loop->index = loops_.size();
    if (settings_.log_sink != nullptr) loop->log_slot = &settings_.log_sink->slot();
    loop->epoll_fd = epoll_create1(EPOLL_CLOEXEC);
    loop->wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (loop->epoll_fd < 0 || loop->wake_fd < 0) {
      error = std::string("cannot set up epoll: ") + std::strerror(errno);
      return false;
    }
    // The first loop accepts and deals the connections out round-robin, so
    // each loop gets an even share however they arrive.
    epoll_event ev{};
    ev.events = EPOLLIN;
    loop->accepts = loops_.empty();
    if (loop->accepts) {
      ev.data.fd = listen_fd_;
      epoll_ctl(loop->epoll_fd, EPOLL_CTL_ADD, listen_fd_, &ev);
    }
    ev.data.fd = loop->wake_fd;
    epoll_ctl(loop->epoll_fd, EPOLL_CTL_ADD, loop->wake_fd, &ev);
    loops_.push_back(std::move(loop));
  }
  pool_ = std::make_unique<WorkerPool>(settings_.workers);
  // Threads start only once loops_ and pool_ are complete, since the accepting loop reads loops_
  // without a lock when it deals out connections.
  for (auto& loop : loops_) {
    Loop* l = loop.get();
    l->thread = std::thread([this, l] { run(*l); });
  }
  return true;
}

// The threads are joined before any descriptor is closed, as a running loop still waits on its
// epoll_fd and may write to another loop's wake_fd.
void HttpFront::stop() {
  stopping_ = true;
  for (auto& loop : loops_) {
    if (loop->thread.joinable()) {
      // Without this a loop would notice stopping_ only when its epoll_wait ends, which may be as
      // late as the next sweep.
      wake(loop->wake_fd);
      loop->thread.join();
    }
  }
  if (pool_) pool_->stop();
  pool_.reset();
  // The loops stay (closed) until the front goes, as a commit may still answer.
  for (auto& loop : loops_) {
    // The flag and the descriptors change under one lock, so whoever holds done_mutex sees either
    // an open loop with live descriptors or a closed one with none.
    std::lock_guard<std::mutex> lock(loop->done_mutex);
    loop->closed = true;
    loop->done.clear();
    if (loop->epoll_fd >= 0) ::close(loop->epoll_fd);
    if (loop->wake_fd >= 0) ::close(loop->wake_fd);
    loop->epoll_fd = loop->wake_fd = -1;
  }
  for (int* fd : {&listen_fd_, &spare_fd_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

// Only the accepting is ended here; the loops keep serving and stop() is still needed. Returns the
// connections still open at the time limit, 0 when all finished.
size_t HttpFront::drain(int timeout_ms) {
  draining_ = true;
  for (auto& loop : loops_) wake(loop->wake_fd);
  const int64_t give_up = steady_ms() + timeout_ms;
  while (open_connections_.load() > 0 && steady_ms() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return open_connections_.load();
}

void HttpFront::stop_accepting(Loop& loop) {
  // Closed here, on the loop that accepts, so no accept can race the close.
  // Connections the kernel has already queued are taken first: their
  // clients have sent, or are sending, a request.
  accept_all(loop);
  epoll_ctl(loop.epoll_fd, EPOLL_CTL_DEL, listen_fd_, nullptr);
  ::close(listen_fd_);
  // The -1 also keeps run() from coming here again on its next round, while draining_ stays set.
  listen_fd_ = -1;
}

void HttpFront::count_refused_at_cap() {
  ++refused_at_cap_;
  ++refused_at_cap_total_;
}

void HttpFront::run(Loop& loop) {
  epoll_event events[256];
  loop.now_ms = steady_ms();
  int64_t next_sweep = loop.now_ms + kSweepMs;
  while (!stopping_) {
    // Done between batches of events, so no event for the closed listening socket is left in the
    // array to be taken for a connection's.
    if (draining_ && loop.accepts && listen_fd_ >= 0) stop_accepting(loop);
    // Sleeps no longer than until the next sweep: due at 5000 with now_ms at 4200, it waits 800 ms
    // at most; already overdue, it only polls.
    const int wait_ms = static_cast<int>(std::max<int64_t>(0, next_sweep - loop.now_ms));
    const int n = epoll_wait(loop.epoll_fd, events, 256, wait_ms);
    loop.now_ms = steady_ms();
    // An interrupted wait returns -1, so the loop body is skipped and the round goes on to the
    // sweep check.
    for (int i = 0; i < n; ++i) {
      const int fd = events[i].data.fd;
      if (loop.accepts && fd == listen_fd_) {
        accept_all(loop);
      } else if (fd == loop.wake_fd) {
        drain_done(loop);
      } else {
        on_event(loop, fd, events[i].events);
      }
    }
    if (loop.now_ms >= next_sweep) {
      sweep(loop);
      next_sweep = loop.now_ms + kSweepMs;
    }
    send_ready(loop);
  }
  flush_log(loop);
  // The descriptors are copied first, so that close_conn() may take entries out of conns without
  // upsetting the iteration.
  std::vector<int> fds;
  for (auto& [fd, c] : loop.conns) fds.push_back(fd);
  for (int fd : fds) close_conn(loop, fd);
  std::lock_guard<std::mutex> lock(loop.done_mutex);
  // Connections dealt to this loop but not yet adopted are in no conns table, so their sockets
  // have to be closed separately.
  for (const Arrival& a : loop.arrivals) ::close(a.fd);
  loop.arrivals.clear();
}

void HttpFront::accept_all(Loop& loop) {
  for (;;) {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    const int fd = accept4(listen_fd_, reinterpret_cast<sockaddr*>(&ss), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      // A signal, or a client that gave up while queued, says nothing about the connections behind
      // it, so accepting goes on.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if ((errno == EMFILE || errno == ENFILE) && spare_fd_ >= 0) {
        // Out of descriptors: take the connection off the queue and close it,
        // or the listening socket stays readable and the loop spins.
        ::close(spare_fd_);
        const int extra = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (extra >= 0) ::close(extra);
        spare_fd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        count_refused_at_cap();
        continue;
      }
      return;
    }
    const auto turn_away = [fd] {
      const std::string busy = canned(503, "busy");
      // The flags keep a vanished client from raising SIGPIPE and a full buffer from holding up
      // the loop; the socket is closed whether or not the text got out.
      [[maybe_unused]] ssize_t w = ::send(fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      ::close(fd);
    };
    // Takes the place first and looks at the count before it: with a limit of 100, the hundredth
    // connection sees 99 and stays, the next sees 100 and gives its place back.
    if (open_connections_.fetch_add(1) >= settings_.max_connections) {
      --open_connections_;
      turn_away();
      count_refused_at_cap();
      continue;
    }
    bool counted = false;
    if (!take_share(ss, counted)) {
      --open_connections_;
      turn_away();
      ++refused_over_share_;
      continue;
    }
    // With three loops and next_loop_ at 4, the connection goes to loop 1. Only the accepting loop
    // runs this, so the choice needs no lock.
    Loop& target = *loops_[next_loop_++ % loops_.size()];
    if (&target == &loop) {
      adopt(loop, fd, ss, counted);
      continue;
    }
    bool was_empty;
    {
      std::lock_guard<std::mutex> lock(target.done_mutex);
      // One wake_fd announces both lists, so only an entry that finds both empty needs to write to
      // it; otherwise a wake is already on its way.
      was_empty = target.done.empty() && target.arrivals.empty();
      target.arrivals.push_back(Arrival{fd, ss, counted});
      if (was_empty) wake(target.wake_fd);
    }
  }
}

// `counted` tells whether a place was really taken. An exempt address returns true with it false,
// and such a connection must not be given to release_share() later.
bool HttpFront::take_share(const sockaddr_storage& address, bool& counted) {
  counted = false;
  if (settings_.share_exempt) {
    std::string ip;
    int port = 0;
    address_text(address, ip, port);
    if (settings_.share_exempt(ip)) return true;
  }
  std::lock_guard<std::mutex> lock(share_mutex_);
  size_t& held = per_address_[address_key(address)];
  if (held >= settings_.connections_per_address) return false;
  ++held;
  counted = true;
  return true;
}

void HttpFront::release_share(const AddressKey& client) {
  std::lock_guard<std::mutex> lock(share_mutex_);
  const auto it = per_address_.find(client);
  if (it == per_address_.end()) return;
  // Dropping an address with its last connection keeps the map from growing with every client ever
  // seen.
  if (--it->second == 0) per_address_.erase(it);
}

// Runs on the loop's own thread, as conns and next_serial are used without a lock; accept_all()
// therefore queues an arrival for another loop instead of adopting it there.
void HttpFront::adopt(Loop& loop, int fd, const sockaddr_storage& address, bool counted_in_share) {
  const int yes = 1;
  // Sends small answers at once instead of holding them back until earlier data is acknowledged.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  auto c = std::make_unique<Conn>();
  c->fd = fd;
  c->client = address_key(address);
  c->counted_in_share = counted_in_share;
  // The kernel reuses descriptor numbers, so the serial is what tells this connection from an
  // earlier one with the same fd.
  c->serial = loop.next_serial++;
  address_text(address, c->peer.ip, c->peer.port);
  // The listening socket's address as start() found it, not looked up for each connection.
  c->peer.local_ip = local_ip_;
  c->peer.local_port = port_;
  c->deadline_ms = loop.now_ms + settings_.idle_timeout_ms;
  c->interest = EPOLLIN;
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = fd;
  // On failure everything claimed for the connection is handed back: the socket, its place in the
  // total and, if one was counted, its address's share.
  if (epoll_ctl(loop.epoll_fd, EPOLL_CTL_ADD, fd, &ev) != 0) {
    ::close(fd);
    --open_connections_;
    if (counted_in_share) release_share(c->client);
    return;
  }
  loop.conns.emplace(fd, std::move(c));
}

}  // namespace tollix_server
