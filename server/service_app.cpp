// The service's routes: leaderboard fetch, upload and page, maker message and counts, health and metrics.
#include "service_app.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "byte_range.h"
#include "form.h"
#include "log.h"

namespace tollix_server {

namespace {

const char* const kText = "text/plain; charset=utf-8";
// A store that has not answered by then is reported unhealthy.
constexpr int kHealthTimeoutMs = 2000;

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

// What the request's log line says beyond the request itself; a request runs
// on one thread from start to end.
struct RequestNote {
  std::chrono::steady_clock::time_point start;
  std::string client;  // the peer, or the client a trusted proxy names
  std::string reason;  // why it was refused or not stored
  bool stored = false;
  bool repeat = false;  // an identical upload stored before: answered "0", not stored again
  int64_t id = 0;
  Upload upload;
  std::string os;  // the maker message's platform
  RangeHeaders range;  // taken out of the request before the library reads it
};
thread_local RequestNote current_note;

// Joins every instance of a header with ",", as a list header may be split.
std::string joined_header(const httplib::Request& req, const char* name) {
  std::string out;
  const size_t n = req.get_header_value_count(name);
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) out += ',';
    out += req.get_header_value(name, i);
  }
  return out;
}

LogLevel level_of(int status) {
  return status >= 500 ? LogLevel::error : status >= 400 ? LogLevel::warn : LogLevel::info;
}

}  // namespace

class ServiceApp::Router : public httplib::Server {
 public:
  using httplib::Server::process_request;
};

void ServiceApp::refuse(httplib::Response& res, int status, const std::string& reason) {
  res.status = status;
  res.set_content("refused", kText);
  current_note.reason = reason;
  metrics_.count_refusal(reason);
}

ServiceApp::ServiceApp(AppSettings settings, ScoreCache& cache, CommitQueue& commits,
                       RateLimiter& limiter, MakerSource& maker, Metrics& metrics)
    : settings_(std::move(settings)),
      cache_(cache),
      commits_(commits),
      limiter_(limiter),
      maker_(maker),
      metrics_(metrics),
      page_(cache),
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
  router_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
    current_note.client = client_address(settings_.trusted_proxies, req.remote_addr,
                                         joined_header(req, "X-Forwarded-For"), joined_header(req, "Forwarded"));
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Range is applied here, on the whole answer, so the library never builds a
  // multipart body; no route has a validator, so If-Range asks for the whole.
  router_->set_post_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    const RangeHeaders& asked = current_note.range;
    if (asked.range.empty() || asked.if_range || req.method != "GET" || res.status != 200) return;
    const uint64_t size = res.body.size();
    const RangeChoice choice = choose_range(asked.range, size);
    if (choice.kind == RangeChoice::whole) return;
    res.set_header("Content-Range", content_range(choice, size));
    res.headers.erase("Content-Length");
    if (choice.kind == RangeChoice::part) {
      res.status = 206;
      res.body = res.body.substr(choice.first, choice.length);
    } else {
      res.status = 416;
      res.body.clear();
    }
    res.set_header("Content-Length", std::to_string(res.body.size()));
  });
  router_->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    const RequestNote& n = current_note;
    metrics_.count_request(route_of(req.path), res.status);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - n.start).count();
    LogRecord line(level_of(res.status));
    line.str("client", n.client.empty() ? req.remote_addr : n.client);
    if (!n.client.empty() && n.client != req.remote_addr) line.str("proxy", req.remote_addr);
    line.str("method", req.method).str("route", req.path.substr(0, 200)).num("status", res.status);
    line.ms("duration_ms", ms);
    if (!n.reason.empty()) line.str("reason", n.reason);
    if (n.stored) {
      if (n.repeat) line.str("repeat", "true");
      line.num("id", n.id).num("table", n.upload.table).num("score", n.upload.score);
      line.num("extra", n.upload.extra).str("name", n.upload.name);
    }
    if (!n.os.empty()) line.str("os", n.os);
  });
  add_routes();
  add_admin_routes();
}

ServiceApp::~ServiceApp() = default;

void ServiceApp::add_routes() {
  router_->Get("/tollix/getscores.php", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string tb = req.get_param_value("tb");
    if (tb != "0" && tb != "1" && tb != "2") {
      res.status = 400;
      res.set_content("no such table", kText);
      current_note.reason = "table is not 0, 1 or 2";
      return;
    }
    res.set_content(*cache_.answer(tb[0] - '0'), kText);
  });

  router_->Post("/tollix/savescores.php", [this](const httplib::Request& req, httplib::Response& res) {
    // Counted before anything else, so guessing check values costs the same
    // as sending real results.
    if (!limiter_.allow(current_note.client)) {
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
      current_note.reason = "not stored: " + error;
      return;
    }
    // A retry after a lost answer must hear that it arrived, or the game
    // would send it for ever.
    res.set_content("0", kText);
    current_note.stored = true;
    current_note.repeat = stored.duplicate;
    current_note.id = stored.id;
    current_note.upload = std::move(upload);
  });

  // The tables for people, in a browser; no script, so the headers allow none.
  router_->Get("/tollix/", [this](const httplib::Request&, httplib::Response& res) {
    const std::shared_ptr<const std::string> page = page_.html();
    res.set_content(page->data(), page->size(), "text/html; charset=utf-8");
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; style-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Cache-Control", "public, max-age=10");
  });
  router_->Get("/tollix/style.css", [](const httplib::Request&, httplib::Response& res) {
    const std::string_view css = score_page_style();
    res.set_content(css.data(), css.size(), "text/css; charset=utf-8");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Cache-Control", "public, max-age=86400");
  });
  router_->Get("/tollix", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("/tollix/", 301);
  });

  router_->Get("/vorn/getmess.php", [this](const httplib::Request& req, httplib::Response& res) {
    res.set_content(message_answer(maker_.current()), kText);
    current_note.os = req.get_param_value("os");
  });
  router_->Get("/vorn/ig.php", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::to_string(maker_.current().games_ios), kText);
  });
  router_->Get("/vorn/ag.php", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::to_string(maker_.current().games_android), kText);
  });
}

void ServiceApp::add_admin_routes() {
  // For the operator's monitoring only: the client address, as a trusted
  // proxy names it, must be in --admin-allow.
  const auto allowed = [this](httplib::Response& res) {
    if (settings_.admin_allow.contains(current_note.client)) return true;
    res.status = 403;
    res.set_content("refused", kText);
    current_note.reason = "not an admin address";
    return false;
  };
  router_->Get("/healthz", [this, allowed](const httplib::Request&, httplib::Response& res) {
    if (!allowed(res)) return;
    std::string error;
    if (commits_.check_store(kHealthTimeoutMs, error)) {
      res.set_content("ok", kText);
      return;
    }
    res.status = 503;
    res.set_content("unavailable", kText);
    current_note.reason = "store check failed: " + error;
  });
  router_->Get("/metrics", [this, allowed](const httplib::Request&, httplib::Response& res) {
    if (!allowed(res)) return;
    res.set_content(metrics_.render(settings_.gauges ? settings_.gauges() : Gauges{}),
                    "text/plain; version=0.0.4; charset=utf-8");
  });
}

bool ServiceApp::may_block(std::string_view request) {
  return request.substr(0, 5) == "POST " || request.substr(0, 12) == "GET /healthz" ||
         request.substr(0, 13) == "HEAD /healthz";
}

Reply ServiceApp::handle(const RawRequest& request) {
  RequestNote& n = current_note;
  n.start = std::chrono::steady_clock::now();
  n.client.clear();
  n.reason.clear();
  n.stored = false;
  n.repeat = false;
  n.os.clear();
  n.range = RangeHeaders{};
  std::string without_range;
  const std::string_view in =
      take_range_headers(request.bytes, without_range, n.range) ? std::string_view(without_range) : request.bytes;
  Reply reply;
  reply.bytes.reserve(512);
  MemoryStream stream(in, reply.bytes, *request.peer);
  bool connection_closed = false;
  const bool ok = router_->process_request(stream, request.last, connection_closed, nullptr);
  // After a request the parser could not read, the bytes that follow cannot be trusted.
  const bool unreadable = reply.bytes.compare(0, 12, "HTTP/1.1 400") == 0 && n.reason.empty();
  reply.close = !ok || connection_closed || request.last || unreadable;
  return reply;
}

}  // namespace tollix_server
