// HTTP front, second half: reading, framing, answering and writing one connection.
#include <linux/sockios.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "http_front.h"
#include "http_front_detail.h"
#include "log.h"
#include "request_framing.h"

namespace tollix_server {

using namespace front_detail;

FileBody& FileBody::operator=(FileBody&& o) noexcept {
  if (this != &o) {
    reset();
    fd_ = o.fd_;
    offset_ = o.offset_;
    length_ = o.length_;
    o.fd_ = -1;
    o.length_ = 0;
  }
  return *this;
}

void FileBody::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  length_ = 0;
}

void HttpFront::on_event(Loop& loop, int fd, uint32_t events) {
  const auto it = loop.conns.find(fd);
  if (it == loop.conns.end()) return;
  Conn& c = *it->second;
  if (events & EPOLLERR) {
    close_conn(loop, fd);
    return;
  }
  // A connection waiting on its answer keeps reading's interest: a client
  // waits for the answer before it sends again, so setting it aside and back
  // for every upload would cost two system calls for nothing. One that sends
  // (or closes) meanwhile is set aside now, until its answer is written.
  if (c.state == State::busy && !(events & EPOLLHUP)) {
    set_interest(loop, c, 0);
    return;
  }
  if ((events & EPOLLIN) && (c.state == State::reading || c.state == State::draining)) {
    read_some(loop, c);
    return;
  }
  if ((events & EPOLLOUT) && c.state == State::writing) {
    if (write_some(loop, c)) {
      after_write(loop, c);
      process_input(loop, fd);  // a pipelined request may be waiting
    }
    return;
  }
  if (events & EPOLLHUP) close_conn(loop, fd);
}

void HttpFront::read_some(Loop& loop, Conn& c) {
  const int fd = c.fd;
  const bool was_empty = c.in.empty();
  char buf[16384];
  while (c.in.size() < kMaxBuffered) {
    const ssize_t r = ::recv(fd, buf, sizeof buf, 0);
    if (r > 0) {
      if (c.state != State::draining) c.in.append(buf, static_cast<size_t>(r));
      // Less than asked for: the socket holds nothing more just now, and what
      // comes later (or its end) is reported again. Asking once more to hear
      // "nothing" would cost every request a system call.
      if (static_cast<size_t>(r) < sizeof buf) break;
      continue;
    }
    if (r == 0) {
      c.peer_closed = true;
      break;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) break;
    close_conn(loop, fd);
    return;
  }
  if (c.state == State::draining) {
    if (c.peer_closed) close_conn(loop, fd);
    return;
  }
  if (was_empty && !c.in.empty()) c.deadline_ms = loop.now_ms + settings_.request_timeout_ms;
  process_input(loop, fd);
  // A peer that has stopped sending and left no whole request gets no answer.
  const auto it = loop.conns.find(fd);
  if (it != loop.conns.end() && it->second->state == State::reading && it->second->peer_closed) {
    close_conn(loop, fd);
  }
}

void HttpFront::process_input(Loop& loop, int fd) {
  // Loops over pipelined requests; anything below may close the connection,
  // so it is looked up again each time.
  for (;;) {
    const auto it = loop.conns.find(fd);
    if (it == loop.conns.end()) return;
    Conn& c = *it->second;
    if (c.state != State::reading || c.in.empty()) return;
    const Frame frame = frame_request(c.in, settings_.max_header_bytes, settings_.max_body_bytes);
    switch (frame.status) {
      case FrameStatus::incomplete:
        return;
      case FrameStatus::header_too_large:
        refuse(loop, c, 431, "header over " + std::to_string(settings_.max_header_bytes) + " bytes");
        return;
      case FrameStatus::body_too_large:
        refuse(loop, c, 413, "body over " + std::to_string(settings_.max_body_bytes) + " bytes");
        return;
      case FrameStatus::bad_length:
        refuse(loop, c, 400, "unreadable Content-Length");
        return;
      case FrameStatus::chunked:
        refuse(loop, c, 411, "chunked body");
        return;
      case FrameStatus::bad_header:
        refuse(loop, c, 400, frame.problem);
        return;
      case FrameStatus::complete:
        break;
    }
    ++c.served;
    const bool last = c.peer_closed || c.served >= settings_.max_requests_per_connection || draining_;
    const std::string_view request(c.in.data(), frame.length);
    const ReplyTo reply_to{loop.index, fd, c.serial};
    if (!may_block_ || !may_block_(request)) {
      RawRequest raw{request, &c.peer, last, &loop.log, reply_to};
      const size_t logged = loop.log.size();
      Reply reply = handler_(raw);
      if (reply.log_first && loop.log.size() > logged) loop.log_first = true;
      c.in.erase(0, frame.length);
      if (reply.later) {
        c.state = State::busy;  // its interest stays: see on_event
        return;
      }
      c.out = std::move(reply.bytes);
      c.file = std::move(reply.file);
      c.close_after_write = reply.close || last;
      answer(loop, c);
      continue;
    }
    std::string copy(request);
    c.in.erase(0, frame.length);
    c.state = State::busy;
    Loop* home = &loop;
    pool_->post([this, home, reply_to, peer = c.peer, last, copy = std::move(copy)] {
      std::string log;
      RawRequest raw{copy, &peer, last, &log, reply_to};
      Reply reply = handler_(raw);
      reply.log += log;
      if (reply.later && reply.log.empty()) return;
      hand_over(*home, Done{reply_to.fd, reply_to.serial, std::move(reply)});
    });
    return;
  }
}

void HttpFront::hand_over(Loop& loop, Done done) {
  std::lock_guard<std::mutex> lock(loop.done_mutex);
  if (loop.closed) return;
  // One wake per loop however many answers pile up before it looks.
  const bool was_empty = loop.done.empty() && loop.arrivals.empty();
  loop.done.push_back(std::move(done));
  if (was_empty) wake(loop.wake_fd);
}

void HttpFront::answer_later(std::vector<std::pair<ReplyTo, Reply>>& replies) {
  sorted_.resize(loops_.size());
  for (auto& [to, reply] : replies) {
    if (to.loop < loops_.size()) sorted_[to.loop].push_back(Done{to.fd, to.serial, std::move(reply)});
  }
  replies.clear();
  for (size_t i = 0; i < sorted_.size(); ++i) {
    if (sorted_[i].empty()) continue;
    Loop& loop = *loops_[i];
    {
      std::lock_guard<std::mutex> lock(loop.done_mutex);
      if (!loop.closed) {
        const bool was_empty = loop.done.empty() && loop.arrivals.empty();
        for (Done& d : sorted_[i]) loop.done.push_back(std::move(d));
        if (was_empty) wake(loop.wake_fd);
      }
    }
    sorted_[i].clear();
  }
}

void HttpFront::answer_later(const ReplyTo& to, Reply reply) {
  if (to.loop >= loops_.size()) return;
  hand_over(*loops_[to.loop], Done{to.fd, to.serial, std::move(reply)});
}

void HttpFront::log_unread(LogRecord& line, const Conn& c) const {
  const std::string client = settings_.client_of ? settings_.client_of(c.peer.ip, c.in) : c.peer.ip;
  line.str("client", client);
  if (client != c.peer.ip) line.str("proxy", c.peer.ip);
  const RequestWords words = request_words(c.in);
  line.str("method", words.method).str("route", words.target.substr(0, words.target.find('?')));
}

void HttpFront::refuse(Loop& loop, Conn& c, int status, std::string_view reason) {
  const RequestWords words = request_words(c.in);
  {
    LogRecord line(LogLevel::warn, loop.log);
    log_unread(line, c);
    line.num("status", status).str("reason", reason);
  }
  loop.log_first = true;
  if (refusal_observer_) refusal_observer_(words.method, words.target, status, reason);
  c.in.clear();
  c.out = canned(status, "refused");
  c.close_after_write = true;
  c.drain_after_write = true;
  answer(loop, c);
}

void HttpFront::answer(Loop& loop, Conn& c) {
  c.state = State::writing;
  c.deadline_ms = loop.now_ms + settings_.request_timeout_ms;
  loop.ready.emplace_back(c.fd, c.serial);
}

void HttpFront::flush_log(Loop& loop) {
  if (loop.log_first || loop.log_slot == nullptr) {
    write_log_batch(loop.log);
  } else {
    settings_.log_sink->take(*loop.log_slot, loop.log);
  }
  loop.log_first = false;
}

void HttpFront::send_ready(Loop& loop) {
  // Sending an answer may read a pipelined request and queue its answer, so
  // this goes round until nothing waits.
  std::vector<std::pair<int, uint64_t>> ready;
  while (!loop.ready.empty() || !loop.log.empty()) {
    flush_log(loop);
    ready.swap(loop.ready);
    for (const auto& [fd, serial] : ready) {
      const auto it = loop.conns.find(fd);
      // Closed meanwhile, and its descriptor perhaps reused.
      if (it == loop.conns.end() || it->second->serial != serial) continue;
      start_write(loop, *it->second);
      const auto still = loop.conns.find(fd);
      if (still != loop.conns.end() && still->second->state == State::reading) process_input(loop, fd);
    }
    ready.clear();
  }
}

void HttpFront::start_write(Loop& loop, Conn& c) {
  const int fd = c.fd;
  c.state = State::writing;
  c.out_sent = 0;
  c.queued_at_wait = -1;
  c.deadline_ms = loop.now_ms + settings_.request_timeout_ms;
  if (write_some(loop, c)) {
    after_write(loop, c);
    return;
  }
  const auto it = loop.conns.find(fd);
  if (it == loop.conns.end()) return;  // the write failed and closed it
  set_interest(loop, c, EPOLLOUT);
}

bool HttpFront::write_some(Loop& loop, Conn& c) {
  bool progressed = false;
  const auto wait = [&] {
    if (progressed) c.deadline_ms = loop.now_ms + settings_.request_timeout_ms;
    if (progressed || c.queued_at_wait < 0) ::ioctl(c.fd, SIOCOUTQ, &c.queued_at_wait);
    return false;
  };
  while (c.out_sent < c.out.size()) {
    // The head waits for the file's first bytes, so both leave in one packet.
    const int more = c.file.empty() ? 0 : MSG_MORE;
    const ssize_t w = ::send(c.fd, c.out.data() + c.out_sent, c.out.size() - c.out_sent, MSG_NOSIGNAL | more);
    if (w > 0) {
      c.out_sent += static_cast<size_t>(w);
      progressed = true;
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return wait();
    close_conn(loop, c.fd);
    return false;
  }
  while (!c.file.empty()) {
    off_t offset = static_cast<off_t>(c.file.offset());
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(c.file.left(), 1u << 20));
    const ssize_t w = ::sendfile(c.fd, c.file.fd(), &offset, chunk);
    if (w > 0) {
      c.file.advance(static_cast<uint64_t>(w));
      progressed = true;
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return wait();
    // 0: the file is shorter than when it was opened (replaced under us); the
    // answer cannot be finished, so the connection ends.
    close_conn(loop, c.fd);
    return false;
  }
  c.file.reset();
  return true;
}

bool HttpFront::reader_progressed(Conn& c) {
  int queued = 0;
  if (c.queued_at_wait < 0 || ::ioctl(c.fd, SIOCOUTQ, &queued) != 0) return false;
  if (queued >= c.queued_at_wait) return false;
  c.queued_at_wait = queued;
  return true;
}

void HttpFront::after_write(Loop& loop, Conn& c) {
  c.out.clear();
  c.out_sent = 0;
  if (c.drain_after_write && !c.peer_closed) {
    // Closing with unread bytes would reset the connection and could destroy
    // the answer before the client reads it: read and drop them first.
    ::shutdown(c.fd, SHUT_WR);
    c.state = State::draining;
    c.deadline_ms = loop.now_ms + kDrainMs;
    set_interest(loop, c, EPOLLIN);
    return;
  }
  if (c.close_after_write || c.peer_closed) {
    close_conn(loop, c.fd);
    return;
  }
  c.state = State::reading;
  // Bytes already buffered belong to a request under way, so they get the request timeout and not
  // the idle one.
  c.deadline_ms = loop.now_ms + (c.in.empty() ? settings_.idle_timeout_ms : settings_.request_timeout_ms);
  set_interest(loop, c, EPOLLIN);
}

void HttpFront::drain_done(Loop& loop) {
  uint64_t count;
  [[maybe_unused]] ssize_t r = ::read(loop.wake_fd, &count, sizeof count);
  std::vector<Done> done;
  std::vector<Arrival> arrivals;
  {
    std::lock_guard<std::mutex> lock(loop.done_mutex);
    done.swap(loop.done);
    arrivals.swap(loop.arrivals);
  }
  for (const Arrival& a : arrivals) adopt(loop, a.fd, a.address, a.counted_in_share);
  for (Done& d : done) {
    // The line goes out even when its client has gone.
    if (!d.reply.log.empty()) {
      loop.log += d.reply.log;
      loop.log_first = loop.log_first || d.reply.log_first;
    }
    const auto it = loop.conns.find(d.fd);
    // The connection may have gone, and its descriptor been reused, meanwhile.
    if (d.reply.later || it == loop.conns.end() || it->second->serial != d.serial) continue;
    Conn& c = *it->second;
    c.out = std::move(d.reply.bytes);
    c.file = std::move(d.reply.file);
    c.close_after_write = d.reply.close;
    answer(loop, c);
  }
}

void HttpFront::sweep(Loop& loop) {
  std::vector<int> expired;
  for (auto& [fd, c] : loop.conns) {
    // While draining, a connection waiting for its next request has had its
    // last answer; one that has not sent its first yet keeps its time.
    const bool idle = c->state == State::reading && c->in.empty() && c->served > 0;
    if (c->state == State::busy || (loop.now_ms < c->deadline_ms && !(draining_ && idle))) continue;
    if (c->state == State::writing && loop.now_ms >= c->deadline_ms && reader_progressed(*c)) {
      c->deadline_ms = loop.now_ms + settings_.request_timeout_ms;
      continue;
    }
    if (c->state == State::reading && !c->in.empty()) {
      LogRecord line(LogLevel::warn, loop.log);
      log_unread(line, *c);
      line.str("reason", "closed: request incomplete after " + std::to_string(settings_.request_timeout_ms) + " ms");
    }
    expired.push_back(fd);
  }
  // Their lines go out before their clients see the close.
  if (!expired.empty()) {
    loop.log_first = true;
    flush_log(loop);
  }
  for (int fd : expired) close_conn(loop, fd);
  int64_t due = next_cap_log_ms_.load();
  if ((refused_at_cap_.load() > 0 || refused_over_share_.load() > 0) && loop.now_ms >= due &&
      next_cap_log_ms_.compare_exchange_strong(due, loop.now_ms + 1000)) {
    if (const uint64_t n = refused_at_cap_.exchange(0)) {
      log_line("connection cap " + std::to_string(settings_.max_connections) + " reached: refused " +
                   std::to_string(n) + " connections",
               LogLevel::warn);
    }
    if (const uint64_t n = refused_over_share_.exchange(0)) {
      log_line("share of " + std::to_string(settings_.connections_per_address) +
                   " connections per address reached: refused " + std::to_string(n) + " connections",
               LogLevel::warn);
    }
  }
}

void HttpFront::set_interest(Loop& loop, Conn& c, uint32_t events) {
  // c.interest must mirror what epoll holds, or this shortcut would skip a change that is needed.
  if (c.interest == events) return;
  epoll_event ev{};
  ev.events = events;
  ev.data.fd = c.fd;
  epoll_ctl(loop.epoll_fd, EPOLL_CTL_MOD, c.fd, &ev);
  c.interest = events;
}

void HttpFront::close_conn(Loop& loop, int fd) {
  // Removed from epoll while the descriptor is still open; after the close its number may be given
  // to a new connection.
  epoll_ctl(loop.epoll_fd, EPOLL_CTL_DEL, fd, nullptr);
  ::close(fd);
  const auto it = loop.conns.find(fd);
  if (it == loop.conns.end()) return;
  // The share is released before the erase, which frees the Conn holding the client key.
  if (it->second->counted_in_share) release_share(it->second->client);
  loop.conns.erase(it);
  --open_connections_;
}

}  // namespace tollix_server
