// The service's routes: leaderboard fetch, upload and page, maker message and counts, health and metrics.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "commit_queue.h"
#include "http_front.h"
#include "maker_file.h"
#include "metrics.h"
#include "net_address.h"
#include "rate_limiter.h"
#include "score_cache.h"
#include "score_page.h"
#include "validate.h"

namespace httplib {
struct Response;
}

namespace tollix_server {

struct AppSettings {
  UploadLimits limits;
  std::string check_key;
  int keep_alive_seconds = 5;
  size_t max_requests_per_connection = 100000;
  size_t max_body_bytes = 4096;
  CidrSet trusted_proxies;
  CidrSet admin_allow = CidrSet::loopback();
  // What /metrics shows of the front and the cache; empty gauges when unset.
  std::function<Gauges()> gauges;
};

class ServiceApp {
 public:
  ServiceApp(AppSettings settings, ScoreCache& cache, CommitQueue& commits, RateLimiter& limiter,
             MakerSource& maker, Metrics& metrics);
  ~ServiceApp();

  // Parses and answers one request (cpp-httplib does the HTTP); called from
  // the front's loops and workers, several at once. Writes the request's log line.
  Reply handle(const RawRequest& request);

  // True for requests that may wait (an upload's commit, the store check):
  // they go to the front's workers.
  static bool may_block(std::string_view request);

 private:
  class Router;
  void add_routes();
  void add_admin_routes();
  void refuse(httplib::Response& res, int status, const std::string& reason);

  AppSettings settings_;
  ScoreCache& cache_;
  CommitQueue& commits_;
  RateLimiter& limiter_;
  MakerSource& maker_;
  Metrics& metrics_;
  ScorePage page_;
  std::unique_ptr<Router> router_;
};

}  // namespace tollix_server
