// Runs the service until SIGINT or SIGTERM.
#include "serve.h"

#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>

#include "check_value.h"
#include "commit_queue.h"
#include "http_front.h"
#include "log.h"
#include "maker_file.h"
#include "rate_limiter.h"
#include "score_cache.h"
#include "service_app.h"
#include "store.h"

namespace tollix_server {

// The key itself is never written anywhere; only where it came from.
std::string resolve_check_key(const Options& o) {
  if (o.check_key_given) {
    log_line("check key: from --check-key");
    return o.check_key;
  }
  const char* env = std::getenv("TOLLIX_CHECK_KEY");
  if (env != nullptr && *env != '\0') {
    log_line("check key: from TOLLIX_CHECK_KEY");
    return env;
  }
  log_line("check key: development default (set TOLLIX_CHECK_KEY for real players)");
  return TOLLIX_DEFAULT_CHECK_KEY;
}

namespace {

// Each connection is a descriptor: raise the soft limit as far as allowed and
// keep the connection cap below it.
size_t fit_connection_cap(size_t wanted) {
  rlimit lim{};
  if (getrlimit(RLIMIT_NOFILE, &lim) != 0) return wanted;
  if (lim.rlim_cur < lim.rlim_max) {
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
    getrlimit(RLIMIT_NOFILE, &lim);
  }
  const size_t reserve = 64;  // database, log, epoll, workers' files
  if (lim.rlim_cur != RLIM_INFINITY && lim.rlim_cur > reserve && wanted > lim.rlim_cur - reserve) {
    const size_t fitted = static_cast<size_t>(lim.rlim_cur - reserve);
    log_line("connection cap lowered from " + std::to_string(wanted) + " to " +
             std::to_string(fitted) + " to fit the descriptor limit");
    return fitted;
  }
  return wanted;
}

}  // namespace

int run_serve(const Options& o) {
  // Signals are taken by sigwait below; every thread started from here on
  // inherits the mask, so none of them is interrupted.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  // Past a file-size limit (ulimit -f) a write then fails with EFBIG, which the
  // store reports like a full disk, instead of the signal ending the service.
  signal(SIGXFSZ, SIG_IGN);

  std::string error;
  std::unique_ptr<Store> store = Store::open(o.db, true, error);
  if (!store) {
    log_line("cannot open database " + db_for_log(o.db) + ": " + error);
    return 1;
  }
  ScoreCache cache;
  CommitQueue commits(*store, cache, o.duplicate_window_seconds);
  if (!commits.start(error)) {
    log_line("cannot read the tables: " + error);
    return 1;
  }
  RateLimiter limiter(o.rate_limit);
  MakerSource maker(o.maker_file);

  FrontSettings front_settings = o.front;
  front_settings.max_connections = fit_connection_cap(front_settings.max_connections);

  AppSettings app_settings;
  app_settings.limits = o.limits;
  app_settings.check_key = resolve_check_key(o);
  app_settings.keep_alive_seconds = front_settings.idle_timeout_ms / 1000;
  app_settings.max_requests_per_connection = front_settings.max_requests_per_connection;
  app_settings.max_body_bytes = front_settings.max_body_bytes;
  ServiceApp app(app_settings, cache, commits, limiter, maker);

  // Uploads wait for their commit, so they go to the workers; fetches and the
  // maker's answers come from memory and are answered on the loops.
  HttpFront front(
      front_settings, [&app](const RawRequest& r) { return app.handle(r); },
      [](std::string_view request) { return request.substr(0, 5) == "POST "; });
  if (!front.start(error)) {
    log_line(error);
    return 1;
  }
  log_line("listening on " + front_settings.host + ":" + std::to_string(front.port()) + " (" +
           std::to_string(front_settings.io_threads) + " loops, " +
           std::to_string(front_settings.workers) + " workers, cap " +
           std::to_string(front_settings.max_connections) + " connections, rate limit " +
           std::to_string(o.rate_limit) + "/min)");

  int sig = 0;
  sigwait(&stop_signals, &sig);
  log_line(std::string("stopping on ") + (sig == SIGINT ? "SIGINT" : "SIGTERM"));
  front.stop();
  commits.stop();
  log_line("stopped");
  return 0;
}

}  // namespace tollix_server
