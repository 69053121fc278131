// The service's routes: leaderboard fetch, upload and page, maker message and counts, health and metrics.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commit_queue.h"
#include "http_answer.h"
#include "http_front.h"
#include "http_request.h"
#include "log.h"
#include "maker_file.h"
#include "metrics.h"
#include "net_address.h"
#include "rate_limiter.h"
#include "score_cache.h"
#include "score_page.h"
#include "validate.h"

namespace tollix_server {

struct AppSettings {
  UploadLimits limits;
  std::string check_key;
  int keep_alive_seconds = 5;
  size_t max_requests_per_connection = 100000;
  CidrSet trusted_proxies;
  CidrSet admin_allow = CidrSet::loopback();
  AccessLogPolicy access_log;
  // What /metrics shows of the front and the cache; empty gauges when unset.
  std::function<Gauges()> gauges;
};

// What a route learned that its request's log line tells, beyond the request.
struct RouteNote {
  std::string reason;  // why it was refused or not stored
  bool stored = false;
  bool repeat = false;  // an identical upload stored before: answered "0", not stored again
  int64_t id = 0;
  Upload upload;
  std::string os;  // the maker message's platform
};

// A route's answer and what it learned for the log, returned together.
struct Outcome {
  Answer answer;
  RouteNote note;
};

class ServiceApp {
 public:
  ServiceApp(AppSettings settings, ScoreCache& cache, CommitQueue& commits, RateLimiter& limiter,
             MakerSource& maker, Metrics& metrics);
  ~ServiceApp();

  // Answers one framed request and adds its log line to the request's batch;
  // called from the front's loops and workers, several at once.
  Reply handle(const RawRequest& request);

  // True for requests that may wait (an upload's commit, the store check):
  // they go to the front's workers.
  static bool may_block(std::string_view request);

 private:
  // What a route is given besides the request: the client as the trusted proxies name it.
  struct Context {
    const HttpRequest& request;
    const std::string& client;
  };
  using Route = Outcome (ServiceApp::*)(const Context&);
  struct RouteEntry {
    std::string_view method;  // "GET" routes answer HEAD too
    std::string_view path;
    Route route;
  };

  Outcome fetch(const Context& c);
  Outcome upload(const Context& c);
  Outcome page(const Context& c);
  Outcome style(const Context& c);
  Outcome page_redirect(const Context& c);
  Outcome maker_message(const Context& c);
  Outcome maker_ios(const Context& c);
  Outcome maker_android(const Context& c);
  Outcome healthz(const Context& c);
  Outcome metrics(const Context& c);

  Outcome refuse(int status, std::string reason);
  Outcome dispatch(const Context& c);
  // A request only an admin address may make; fills `refused` otherwise.
  bool admin(const Context& c, Outcome& refused);
  void log_request(const RawRequest& raw, const HttpRequest& request, const std::string& client,
                   const Outcome& outcome, double ms);

  AppSettings settings_;
  ScoreCache& cache_;
  CommitQueue& commits_;
  RateLimiter& limiter_;
  MakerSource& maker_;
  Metrics& metrics_;
  ScorePage page_;
  std::vector<RouteEntry> routes_;
  AccessLogFilter access_log_;
};

}  // namespace tollix_server
