// Runs the service until SIGINT or SIGTERM.
#include "serve.h"

#include <thread>

#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>

#include "check_key.h"
#include "commit_queue.h"
#include "deletion_log.h"
#include "http_front.h"
#include "log.h"
#include "log_sink.h"
#include "maker_file.h"
#include "metrics.h"
#include "raw_request.h"
#include "rate_limiter.h"
#include "score_cache.h"
#include "service_clock.h"
#include "span_index.h"
#include "service_app.h"
#include "store.h"
#include "web_files.h"

namespace tollix_server {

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
  set_log_format(o.log_format);
  // Before the signals are blocked: whatever the key file turns out to be,
  // SIGTERM must still end a start that hangs on it.
  std::string error;
  if (!o.test_clock.empty()) {
    set_test_clock_file(o.test_clock);
    log_line("the clock is read from " + log_quote(o.test_clock) + " (a test service)", LogLevel::warn);
  }
  AppSettings app_settings;
  if (!resolve_check_key(o, app_settings.check_key, error)) {
    log_line(error, LogLevel::error);
    return 1;
  }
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

  std::unique_ptr<Store> store = Store::open(o.db, true, error);
  if (!store) {
    log_line("cannot open database " + db_for_log(o.db) + ": " + error, LogLevel::error);
    return 1;
  }
  // Before anything is read: a backup restored from before a decision must not show what it took away.
  const std::string decisions_path = deletion_log_path(o.deletion_log, o.db);
  if (!decisions_path.empty()) {
    std::vector<Decision> decisions;
    size_t skipped = 0;
    long long changed = 0;
    if (!read_decisions(decisions_path, decisions, skipped, error) ||
        (changed = apply_decisions(*store, decisions, error)) < 0) {
      log_line("cannot apply the deletion log " + log_quote(decisions_path) + ": " + error, LogLevel::error);
      return 1;
    }
    if (skipped > 0) log_line(std::to_string(skipped) + " unreadable lines in the deletion log skipped", LogLevel::warn);
    if (changed > 0) {
      log_line("the deletion log changed the store " + std::to_string(changed) + " times (a restored backup?)",
               LogLevel::warn);
    }
  }
  Metrics metrics;
  ScoreCache cache;
  SpanIndex spans;
  CommitQueue commits(*store, cache, o.duplicate_window_seconds, &metrics, &spans);
  if (!commits.start(error)) {
    log_line("cannot read the tables: " + error, LogLevel::error);
    return 1;
  }
  RateLimiter limiter(o.rate_limit);
  MakerSource maker(o.maker_file);

  // Lines of requests that went well reach the log through one writer; it
  // stops last, so a drain loses none.
  LogSink request_log;
  request_log.start();
  FrontSettings front_settings = o.front;
  front_settings.log_sink = &request_log;
  front_settings.max_connections = fit_connection_cap(front_settings.max_connections);
  // A trusted proxy carries many players' connections: no per-address share for it.
  front_settings.share_exempt = [proxies = o.trusted_proxies](const std::string& ip) { return proxies.contains(ip); };
  front_settings.client_of = [proxies = o.trusted_proxies](const std::string& peer, std::string_view request) {
    return forwarded_client(proxies, peer, request);
  };
  // Uploads wait for their commit and the store check for the writer, so
  // they go to the workers; the rest comes from memory and is answered on
  // the loops. The front is made before the app, which reads its counters.
  std::unique_ptr<ServiceApp> app;
  const WebFiles web(o.web_root.empty() ? installed_web_root() : o.web_root, o.trusted_proxies, o.access_log, &metrics);
  if (web.available()) {
    log_line("serving the browser game from " + web.root() + " at /tollix/play/");
  } else {
    log_line("no browser game: " + web.root() + " is not a folder; /tollix/play/ answers 404",
             o.web_root.empty() ? LogLevel::info : LogLevel::warn);
  }
  HttpFront front(
      front_settings,
      [&app, &web](const RawRequest& r) { return web.claims(r.bytes) ? web.answer(r) : app->handle(r); },
      &ServiceApp::may_block);
  front.set_refusal_observer([&metrics](std::string_view method, std::string_view target, int status,
                                        std::string_view reason) {
    metrics.count_request(route_of(target.substr(0, target.find('?'))), status);
    if (method == "POST") metrics.count_refusal(reason);
  });

  // Each player is a headless game world; one per core plays as many games as the machine can.
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  ReplayChecker replays(o.replay_players ? o.replay_players : cores, o.replay_queue);
  app_settings.replays = &replays;
  app_settings.require_replay = o.require_replay;
  // A connection of its own per read: the store's own one belongs to the writer.
  app_settings.read_replay = [db = o.db](int64_t id, std::string& data, std::string& error) {
    std::unique_ptr<Store> reader = Store::open(db, false, error);
    return reader && reader->replay_data(id, data, error);
  };
  app_settings.limits = o.limits;
  app_settings.game_served = web.available();
  app_settings.keep_alive_seconds = front_settings.idle_timeout_ms / 1000;
  app_settings.max_requests_per_connection = front_settings.max_requests_per_connection;
  app_settings.access_log = o.access_log;
  app_settings.answer_one_later = [&front](const ReplyTo& to, Reply reply) { front.answer_later(to, std::move(reply)); };
  app_settings.answer_later = [&front](std::vector<std::pair<ReplyTo, Reply>>& replies) {
    front.answer_later(replies);
  };
  app_settings.trusted_proxies = o.trusted_proxies;
  app_settings.admin_allow = o.admin_allow;
  app_settings.gauges = [&front, &cache] {
    Gauges g;
    g.open_connections = front.open_connections();
    g.refused_at_cap = front.refused_at_cap_total();
    g.table_age_seconds = cache.ages_seconds();
    return g;
  };
  app = std::make_unique<ServiceApp>(app_settings, cache, commits, limiter, maker, metrics, spans);

  if (!front.start(error)) {
    log_line(error, LogLevel::error);
    return 1;
  }
  log_line("listening on " + front_settings.host + ":" + std::to_string(front.port()) + " (" +
           std::to_string(front_settings.io_threads) + " loops, " +
           std::to_string(front_settings.workers) + " workers, cap " +
           std::to_string(front_settings.max_connections) + " connections, rate limit " +
           std::to_string(o.rate_limit) + "/min)");

  int sig = 0;
  sigwait(&stop_signals, &sig);
  log_line(std::string("draining on ") + (sig == SIGINT ? "SIGINT" : "SIGTERM") + " (at most " +
           std::to_string(o.drain_timeout_ms / 1000) + " s)");
  const size_t left = front.drain(o.drain_timeout_ms);
  if (left > 0) log_line(std::to_string(left) + " connections still open at the drain time-out; closing them", LogLevel::warn);
  // Workers still running finish first, so every upload already answered "0"
  // or about to be is committed before the writer stops.
  front.stop();
  // Games being checked go on to the writer, which stores them before it stops.
  replays.stop();
  commits.stop();
  request_log.stop();
  log_line("stopped");
  return 0;
}

}  // namespace tollix_server
