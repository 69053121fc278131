// The service's routes: leaderboard fetch and upload, maker message and counts.
#include "service_app.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "form.h"
#include "log.h"

namespace tollix_server {

namespace {

const char* const kText = "text/plain; charset=utf-8";

// Feeds one framed request to cpp-httplib's parser and collects its answer.
class MemoryStream : public httplib::Stream {
 public:
  MemoryStream(std::string_view in, std::string& out, const PeerInfo& peer)
      : in_(in), out_(out), peer_(peer) {}

  bool is_readable() const override { return pos_ < in_.size(); }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    const size_t n = std::min(size, in_.size() - pos_);
    std::memcpy(ptr, in_.data() + pos_, n);
    pos_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    out_.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = peer_.ip;
    port = peer_.port;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = peer_.local_ip;
    port = peer_.local_port;
  }
  socket_t socket() const override { return 0; }

 private:
  std::string_view in_;
  size_t pos_ = 0;
  std::string& out_;
  const PeerInfo& peer_;
};

// What the handler of the current request wants said in its log line; the
// request runs on one worker thread from start to end.
struct RequestNote {
  std::chrono::steady_clock::time_point start;
  std::string text;
};
thread_local RequestNote current_note;

void note(std::string text) { current_note.text = std::move(text); }

void refuse(httplib::Response& res, int status, const std::string& reason) {
  res.status = status;
  res.set_content("refused", kText);
  note("refused: " + reason);
}

}  // namespace

class ServiceApp::Router : public httplib::Server {
 public:
  using httplib::Server::process_request;
};

ServiceApp::ServiceApp(AppSettings settings, ScoreCache& cache, CommitQueue& commits,
                       RateLimiter& limiter, MakerSource& maker)
    : settings_(std::move(settings)),
      cache_(cache),
      commits_(commits),
      limiter_(limiter),
      maker_(maker),
      router_(std::make_unique<Router>()) {
  router_->set_keep_alive_timeout(settings_.keep_alive_seconds);
  router_->set_keep_alive_max_count(settings_.max_requests_per_connection);
  router_->set_payload_max_length(settings_.max_body_bytes);
  // Only fills answers left empty, so a refusal keeps its own body.
  router_->set_error_handler(httplib::Server::HandlerWithResponse(
      [](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        res.set_content(res.status == 404 ? "not found" : "error", kText);
        return httplib::Server::HandlerResponse::Handled;
      }));
  router_->set_logger([](const httplib::Request& req, const httplib::Response& res) {
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                current_note.start)
                          .count();
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, " %.2fms", ms);
    std::string line = req.remote_addr + " " + log_token(req.method) + " " + log_token(req.target) +
                       " " + std::to_string(res.status) + elapsed;
    if (!current_note.text.empty()) line += " " + current_note.text;
    log_line(line);
  });
  add_routes();
}

ServiceApp::~ServiceApp() = default;

void ServiceApp::add_routes() {
  router_->Get("/tollix/getscores.php", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string tb = req.get_param_value("tb");
    if (tb != "0" && tb != "1" && tb != "2") {
      res.status = 400;
      res.set_content("no such table", kText);
      note("refused: table is not 0, 1 or 2");
      return;
    }
    res.set_content(*cache_.answer(tb[0] - '0'), kText);
  });

  router_->Post("/tollix/savescores.php", [this](const httplib::Request& req, httplib::Response& res) {
    // Counted before anything else, so guessing check values costs the same
    // as sending real results.
    if (!limiter_.allow(req.remote_addr)) {
      refuse(res, 429, "more than " + std::to_string(limiter_.per_minute()) +
                           " uploads a minute from this address");
      return;
    }
    std::vector<FormField> fields;
    if (!parse_form(req.body, fields)) {
      refuse(res, 400, "malformed form body");
      return;
    }
    Upload upload;
    const std::string reason = validate_upload(fields, settings_.limits, settings_.check_key, upload);
    if (!reason.empty()) {
      refuse(res, reason == "wrong check value" ? 403 : 400, reason);
      return;
    }
    std::string error;
    const Inserted stored = commits_.submit(upload, error);
    if (stored.id < 0) {
      res.status = 503;
      res.set_content("unavailable", kText);
      note("not stored: " + error);
      return;
    }
    // A retry after a lost answer must hear that it arrived, or the game
    // would send it for ever.
    res.set_content("0", kText);
    note((stored.duplicate ? "repeat of id=" : "stored id=") + std::to_string(stored.id) + " table=" + std::to_string(upload.table) +
         " score=" + std::to_string(upload.score) + " extra=" + std::to_string(upload.extra) +
         " name=" + log_quote(upload.name));
  });

  router_->Get("/vorn/getmess.php", [this](const httplib::Request& req, httplib::Response& res) {
    res.set_content(message_answer(maker_.current()), kText);
    note("os=" + log_token(req.get_param_value("os")));
  });
  router_->Get("/vorn/ig.php", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::to_string(maker_.current().games_ios), kText);
  });
  router_->Get("/vorn/ag.php", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::to_string(maker_.current().games_android), kText);
  });
}

Reply ServiceApp::handle(const RawRequest& request) {
  current_note.start = std::chrono::steady_clock::now();
  current_note.text.clear();
  Reply reply;
  reply.bytes.reserve(512);
  MemoryStream stream(request.bytes, reply.bytes, *request.peer);
  bool connection_closed = false;
  const bool ok = router_->process_request(stream, request.last, connection_closed, nullptr);
  // After a request the parser could not read, the bytes that follow cannot be trusted.
  const bool unreadable = reply.bytes.compare(0, 12, "HTTP/1.1 400") == 0 && current_note.text.empty();
  reply.close = !ok || connection_closed || request.last || unreadable;
  return reply;
}

}  // namespace tollix_server
