// Event-driven HTTP/1.1 front that keeps idle and slow clients from starving others.
//
// Sockets live in a few epoll loops, so an idle or slow client costs a table
// entry rather than a thread. A loop answers quick requests itself; requests
// that may wait on the disk go to a worker pool and their answers come back
// to the loop to be sent.
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "address_key.h"
#include "log_sink.h"
#include "worker_pool.h"

namespace tollix_server {

class LogRecord;

struct FrontSettings {
  std::string host = "127.0.0.1";
  int port = 0;  // 0: any free port, see HttpFront::port()
  size_t io_threads = 4;
  size_t workers = 8;
  size_t max_connections = 10000;
  // One client address's share of the cap; past it that address's new
  // connections are refused at once while the others are still served.
  size_t connections_per_address = 64;
  // Addresses the share does not bind (reverse proxies carrying many players).
  std::function<bool(const std::string& ip)> share_exempt;
  // The client a request is from, as a trusted proxy names it in the
  // request's bytes, for the log lines of requests the front refuses itself.
  std::function<std::string(const std::string& peer, std::string_view request)> client_of;
  int idle_timeout_ms = 5000;      // a kept-alive connection between requests
  // First byte to last of a request; while answering, the longest time the
  // client may go without reading anything.
  int request_timeout_ms = 10000;
  size_t max_header_bytes = 8192;
  size_t max_body_bytes = 96 * 1024;  // an upload with a long game's record fits
  size_t max_requests_per_connection = 100000;
  // Takes the lines of rounds that hold only lines which may wait; without
  // one, every round's lines are written before its answers.
  LogSink* log_sink = nullptr;
};

struct PeerInfo {
  std::string ip;
  int port = 0;
  std::string local_ip;
  int local_port = 0;
};

// The connection waiting for an answer made later, on another thread.
struct ReplyTo {
  size_t loop = 0;
  int fd = -1;
  uint64_t serial = 0;
};

struct RawRequest {
  std::string_view bytes;  // exactly one request: line, headers and body
  const PeerInfo* peer = nullptr;
  bool last = false;       // the connection closes after this answer
  // Where the request's log line goes: the batch the front writes before it
  // sends the answers of the round, so a line is out before its client hears.
  std::string* log = nullptr;
  ReplyTo reply_to;
};

// A part of an open file sent after an answer's head, from the page cache
// (sendfile), so a large file costs no copy per request. Owns the descriptor.
class FileBody {
 public:
  FileBody() = default;
  FileBody(int fd, uint64_t offset, uint64_t length) : fd_(fd), offset_(offset), length_(length) {}
  FileBody(FileBody&& o) noexcept { *this = std::move(o); }
  FileBody& operator=(FileBody&& o) noexcept;
  ~FileBody() { reset(); }
  void reset();
  bool empty() const { return fd_ < 0 || length_ == 0; }
  int fd() const { return fd_; }
  uint64_t offset() const { return offset_; }
  uint64_t left() const { return length_; }
  void advance(uint64_t n) {
    offset_ += n;
    length_ -= n;
  }

 private:
  int fd_ = -1;
  uint64_t offset_ = 0;
  uint64_t length_ = 0;
};

struct Reply {
  std::string bytes;  // the whole HTTP answer, or its head when `file` follows
  FileBody file;
  bool close = false;
  std::string log;  // lines for the log, when the answer is made off the loop
  // The request's line must be out before its answer (an error, a
  // refusal); a request that went well may have its line written a moment
  // later, with others.
  bool log_first = true;
  // The answer comes later, through HttpFront::answer_later; the connection
  // waits for it without holding a thread.
  bool later = false;
};

using RequestHandler = std::function<Reply(const RawRequest&)>;
// Told of each request the front refuses itself, before any handler sees it.
using RefusalObserver =
    std::function<void(std::string_view method, std::string_view target, int status, std::string_view reason)>;
// True for a request whose answer may wait (on a disk commit, say): it is
// answered on a worker so the loop goes on serving its other connections.
using BlockingTest = std::function<bool(std::string_view request)>;

class HttpFront {
 public:
  HttpFront(FrontSettings settings, RequestHandler handler, BlockingTest may_block);
  ~HttpFront();
  HttpFront(const HttpFront&) = delete;
  HttpFront& operator=(const HttpFront&) = delete;

  // Binds and starts the loops and the workers.
  bool start(std::string& error);
  int port() const { return port_; }
  // Closes every connection; answers still being worked out are dropped.
  void stop();

  // Stops accepting, closes idle connections and each busy one once its
  // answer is sent, and waits until none is left or `timeout_ms` has passed.
  // Returns how many connections were still open then; stop() closes them.
  size_t drain(int timeout_ms);

  // Hands an answer made on any thread to the loop of its connection; a
  // connection gone meanwhile, or a stopped front, drops it (its log line
  // is still written while the loop runs).
  void answer_later(const ReplyTo& to, Reply reply);
  // The same for many at once: each loop is handed its share with one lock and one wake.
  void answer_later(std::vector<std::pair<ReplyTo, Reply>>& replies);

  void set_refusal_observer(RefusalObserver observer) { refusal_observer_ = std::move(observer); }
  size_t open_connections() const { return open_connections_.load(); }
  uint64_t refused_at_cap_total() const { return refused_at_cap_total_.load(); }

 private:
  enum class State { reading, busy, writing, draining };
  struct Conn {
    int fd = -1;
    uint64_t serial = 0;
    PeerInfo peer;
    State state = State::reading;
    std::string in;
    std::string out;
    size_t out_sent = 0;
    FileBody file;  // sent after `out`
    // While writing, the deadline runs from the client's last progress: the
    // bytes still queued in the kernel when our last write stopped, so a slow
    // reader draining a large socket buffer is not taken for a stalled one.
    int queued_at_wait = -1;
    int64_t deadline_ms = 0;
    uint32_t interest = 0;
    size_t served = 0;
    bool peer_closed = false;
    bool close_after_write = false;
    bool drain_after_write = false;
    bool counted_in_share = false;
    AddressKey client;
  };
  struct Done {
    int fd;
    uint64_t serial;
    Reply reply;
  };
  struct Arrival {
    int fd;
    sockaddr_storage address;
    bool counted_in_share;
  };
  // One epoll loop and the connections it owns; only its thread touches
  // them, except the queues of arrivals and of answers from the workers.
  struct Loop {
    size_t index = 0;
    bool accepts = false;  // only the first loop watches the listening socket
    int epoll_fd = -1;
    int wake_fd = -1;
    std::thread thread;
    std::unordered_map<int, std::unique_ptr<Conn>> conns;
    uint64_t next_serial = 1;
    int64_t now_ms = 0;
    std::mutex done_mutex;  // guards `done`, `arrivals` and `closed`
    bool closed = false;    // stopped: nothing more is handed to it
    std::vector<Done> done;
    std::vector<Arrival> arrivals;
    // Lines of this round, written before its answers are sent; nothing is
    // kept between rounds, so a stop or a kill loses none that were answered.
    std::string log;
    std::vector<std::pair<int, uint64_t>> ready;  // connections whose answers wait for the round's lines
    bool log_first = false;  // a line of this round must be written before its answers
    LogSink::Slot* log_slot = nullptr;
  };

  void run(Loop& loop);
  void accept_all(Loop& loop);
  void adopt(Loop& loop, int fd, const sockaddr_storage& address, bool counted_in_share);
  // Counts a new connection against its address's share; false when it is full.
  bool take_share(const sockaddr_storage& address, bool& counted);
  void release_share(const AddressKey& client);
  void on_event(Loop& loop, int fd, uint32_t events);
  void read_some(Loop& loop, Conn& c);
  void process_input(Loop& loop, int fd);
  void refuse(Loop& loop, Conn& c, int status, std::string_view reason);
  // Queues the answer in `c.out` to be sent once the round's lines are written.
  void answer(Loop& loop, Conn& c);
  void send_ready(Loop& loop);
  void flush_log(Loop& loop);
  // Client (and trusted proxy), method and route of a request not handed on.
  void log_unread(LogRecord& line, const Conn& c) const;
  void start_write(Loop& loop, Conn& c);
  bool write_some(Loop& loop, Conn& c);
  // True when the client has read something since the write last waited.
  static bool reader_progressed(Conn& c);
  void after_write(Loop& loop, Conn& c);
  void drain_done(Loop& loop);
  void hand_over(Loop& loop, Done done);
  std::vector<std::vector<Done>> sorted_;  // answer_later's, by loop; one caller at a time
  void sweep(Loop& loop);
  void set_interest(Loop& loop, Conn& c, uint32_t events);
  void close_conn(Loop& loop, int fd);
  void stop_accepting(Loop& loop);
  void count_refused_at_cap();

  FrontSettings settings_;
  RequestHandler handler_;
  BlockingTest may_block_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::string local_ip_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> draining_{false};
  RefusalObserver refusal_observer_;
  std::vector<std::unique_ptr<Loop>> loops_;
  std::unique_ptr<WorkerPool> pool_;

  size_t next_loop_ = 0;  // the accepting loop deals connections round-robin
  std::atomic<size_t> open_connections_{0};
  std::atomic<uint64_t> refused_at_cap_{0};  // since the last log line about it
  std::atomic<uint64_t> refused_at_cap_total_{0};
  std::atomic<int64_t> next_cap_log_ms_{0};
  std::mutex share_mutex_;  // accepts happen on one loop, closes on all
  std::unordered_map<AddressKey, size_t, AddressKeyHash> per_address_;
  std::atomic<uint64_t> refused_over_share_{0};
  int spare_fd_ = -1;  // kept to free one descriptor when the process runs out
};

}  // namespace tollix_server
