// The service's routes: leaderboard fetch and upload, maker message and counts.
#pragma once

#include <memory>
#include <string>

#include "commit_queue.h"
#include "http_front.h"
#include "maker_file.h"
#include "rate_limiter.h"
#include "score_cache.h"
#include "validate.h"

namespace tollix_server {

struct AppSettings {
  UploadLimits limits;
  std::string check_key;
  int keep_alive_seconds = 5;
  size_t max_requests_per_connection = 100000;
  size_t max_body_bytes = 4096;
};

class ServiceApp {
 public:
  ServiceApp(AppSettings settings, ScoreCache& cache, CommitQueue& commits, RateLimiter& limiter,
             MakerSource& maker);
  ~ServiceApp();

  // Parses and answers one request (cpp-httplib does the HTTP); called from
  // the front's workers, several at once. Writes the request's log line.
  Reply handle(const RawRequest& request);

 private:
  class Router;
  void add_routes();

  AppSettings settings_;
  ScoreCache& cache_;
  CommitQueue& commits_;
  RateLimiter& limiter_;
  MakerSource& maker_;
  std::unique_ptr<Router> router_;
};

}  // namespace tollix_server
