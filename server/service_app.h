// The service's routes: leaderboard fetch, upload and page, maker message and counts, health and metrics.
#pragma once

#include <chrono>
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
#include "span_index.h"
#include "replay_check.h"
#include "validate.h"

namespace tollix_server {

struct AppSettings {
  UploadLimits limits;
  bool game_served = false;  // the browser game is at /tollix/play/: the tables' page links to it
  std::string check_key;
  int keep_alive_seconds = 5;
  size_t max_requests_per_connection = 100000;
  CidrSet trusted_proxies;
  CidrSet admin_allow = CidrSet::loopback();
  AccessLogPolicy access_log;
  // Hands uploads' answers, made on the writer's thread once their batch is
  // stored, to the loops of their connections (HttpFront::answer_later).
  std::function<void(std::vector<std::pair<ReplyTo, Reply>>&)> answer_later;
  // The same for one answer, from any thread (a recorded game's check refusing its upload).
  std::function<void(const ReplyTo&, Reply)> answer_one_later;
  bool require_replay = false;  // uploads without a recorded game are refused
  // Plays uploads' recorded games; null: a recorded game is stored unplayed, as unverified.
  ReplayChecker* replays = nullptr;
  // Reads a stored result's recorded game (packed); false with an empty error when it has none.
  std::function<bool(int64_t id, std::string& data, std::string& error)> read_replay;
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
  bool later = false;  // the route has queued its work, which answers when done
};

class ServiceApp {
 public:
  ServiceApp(AppSettings settings, ScoreCache& cache, CommitQueue& commits, RateLimiter& limiter,
             MakerSource& maker, Metrics& metrics, SpanIndex& spans);
  ~ServiceApp();

  // Answers one framed request and adds its log line to the request's batch;
  // called from the front's loops and workers, several at once.
  Reply handle(const RawRequest& request);

  // True for requests that wait on another thread (the store check): they go
  // to the front's workers. An upload does not: it is queued for the writer
  // and answered from there.
  static bool may_block(std::string_view request);

 private:
  // What an answer and its log line need of their request; views into it,
  // or into what a later answer keeps.
  struct Exchange {
    std::chrono::steady_clock::time_point start;
    std::string_view peer;
    std::string_view client;  // as the trusted proxies name it
    std::string_view method;
    std::string_view path;
    AnswerFraming framing;
  };
  // What a route is given besides the request.
  struct Context {
    const HttpRequest& request;
    const std::string& client;
    const Exchange& exchange;
    const ReplyTo& reply_to;
  };
  using Route = Outcome (ServiceApp::*)(const Context&);
  struct RouteEntry {
    std::string_view method;  // "GET" routes answer HEAD too
    std::string_view path;
    Route route;
  };

  Outcome fetch(const Context& c);
  Outcome span_fetch(const Context& c);
  Outcome rank(const Context& c);
  Outcome upload(const Context& c);
  Outcome page(const Context& c);
  Outcome style(const Context& c);
  Outcome page_redirect(const Context& c);
  Outcome maker_message(const Context& c);
  Outcome maker_ios(const Context& c);
  Outcome maker_android(const Context& c);
  Outcome healthz(const Context& c);
  Outcome metrics(const Context& c);
  Outcome stored_replay(const Context& c);

  Outcome refuse(int status, std::string reason);
  Outcome dispatch(const Context& c);
  // A request only an admin address may make; fills `refused` otherwise.
  bool admin(const Context& c, Outcome& refused);
  // The answer's bytes and, when the policy wants it, its log line added to `log`.
  Reply finish(const Exchange& exchange, Outcome& outcome, std::string* log);
  void log_request(const Exchange& exchange, const Outcome& outcome, std::string& log);
  void send_stored();
  Outcome stored_outcome(const Upload& upload, const Inserted& stored, const std::string& error);

  AppSettings settings_;
  ScoreCache& cache_;
  CommitQueue& commits_;
  RateLimiter& limiter_;
  MakerSource& maker_;
  Metrics& metrics_;
  SpanIndex& spans_;
  ScorePage page_;
  std::vector<RouteEntry> routes_;
  AccessLogFilter access_log_;
  // The writer's: a batch's answers and lines, sent on when the batch ends.
  std::vector<std::pair<ReplyTo, Reply>> stored_answers_;
  std::string stored_lines_;
};

}  // namespace tollix_server
