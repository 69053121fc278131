// The service's routes: leaderboard fetch, upload and page, maker message and counts, health and metrics.
#include "service_app.h"

#include <chrono>

#include "byte_range.h"
#include "form.h"
#include "raw_request.h"
#include "service_clock.h"
#include "span_routes.h"
#include "utc_day.h"

namespace tollix_server {

namespace {

const char* const kText = "text/plain; charset=utf-8";
// A store that has not answered by then is reported unhealthy.
constexpr int kHealthTimeoutMs = 2000;

LogLevel level_of(int status) {
  return status >= 500 ? LogLevel::error : status >= 400 ? LogLevel::warn : LogLevel::info;
}

// One part or the whole, never a multipart body: see byte_range.h.
void cut_to_range(std::string_view asked, Answer& answer) {
  const std::string_view whole = answer.content();
  const RangeChoice choice = choose_range(asked, whole.size());
  if (choice.kind == RangeChoice::whole) return;
  answer.header("Content-Range", content_range(choice, whole.size()));
  if (choice.kind == RangeChoice::part) {
    answer.status = 206;
    answer.body = std::string(whole.substr(choice.first, choice.length));
  } else {
    answer.status = 416;
    answer.body.clear();
  }
  answer.shared_body.reset();
}

Outcome text(std::string body) {
  Outcome o;
  o.answer.set(std::move(body), kText);
  return o;
}

constexpr std::string_view kReplayPath = "/tollix/replay/";

}  // namespace

ServiceApp::ServiceApp(AppSettings settings, ScoreCache& cache, CommitQueue& commits,
                       RateLimiter& limiter, MakerSource& maker, Metrics& metrics, SpanIndex& spans)
    : settings_(std::move(settings)),
      cache_(cache),
      commits_(commits),
      limiter_(limiter),
      maker_(maker),
      metrics_(metrics),
      spans_(spans),
      page_(cache, settings_.game_served, &spans),
      routes_{{"GET", "/tollix/getscores.php", &ServiceApp::fetch},
              {"POST", "/tollix/savescores.php", &ServiceApp::upload},
              {"GET", "/tollix/rank.php", &ServiceApp::rank},
              {"GET", "/tollix/", &ServiceApp::page},
              {"GET", "/tollix/style.css", &ServiceApp::style},
              {"GET", "/tollix", &ServiceApp::page_redirect},
              {"GET", "/vorn/getmess.php", &ServiceApp::maker_message},
              {"GET", "/vorn/ig.php", &ServiceApp::maker_ios},
              {"GET", "/vorn/ag.php", &ServiceApp::maker_android},
              {"GET", "/healthz", &ServiceApp::healthz},
              {"GET", "/metrics", &ServiceApp::metrics}},
      access_log_(settings_.access_log) {
  commits_.on_batch_end([this] { send_stored(); });
}

ServiceApp::~ServiceApp() { commits_.on_batch_end(nullptr); }

Outcome ServiceApp::refuse(int status, std::string reason) {
  metrics_.count_refusal(reason);
  Outcome o = text("refused");
  o.answer.status = status;
  o.note.reason = std::move(reason);
  return o;
}

Outcome ServiceApp::fetch(const Context& c) {
  if (wants_span(c.request)) return span_fetch(c);
  const std::string tb = c.request.param("tb");
  if (tb != "0" && tb != "1" && tb != "2") {
    Outcome o = text("no such table");
    o.answer.status = 400;
    o.note.reason = "table is not 0, 1 or 2";
    return o;
  }
  Outcome o;
  o.answer.set(cache_.answer(tb[0] - '0'), kText);
  return o;
}

Outcome ServiceApp::span_fetch(const Context& c) {
  SpanQuery q;
  const std::string reason = read_span_query(c.request, utc_day_of(service_now()), q);
  if (!reason.empty()) {
    Outcome o = text(reason);
    o.answer.status = 400;
    o.note.reason = reason;
    return o;
  }
  Outcome o;
  o.answer.set(spans_.answer(q.table, q.span, q.day), kText);
  return o;
}

Outcome ServiceApp::rank(const Context& c) {
  int status = 400;
  std::string reason;
  std::string body = rank_json(spans_, c.request, utc_day_of(service_now()), status, reason);
  if (status != 200) {
    Outcome o = text(reason);
    o.answer.status = status;
    o.note.reason = reason;
    return o;
  }
  Outcome o;
  o.answer.set(std::move(body), "application/json");
  o.answer.header("Cache-Control", "no-store");
  return o;
}

Outcome ServiceApp::upload(const Context& c) {
  // Counted before anything else, so guessing check values costs the same
  // as sending real results.
  if (!limiter_.allow(c.client)) {
    return refuse(429, "more than " + std::to_string(limiter_.per_minute()) + " uploads a minute from this address");
  }
  std::vector<FormField> fields;
  if (!parse_form(c.request.body, fields)) return refuse(400, "malformed form body");
  Upload upload;
  const std::string reason = validate_upload(fields, settings_.limits, settings_.check_key, upload);
  if (!reason.empty()) return refuse(reason == "wrong check value" ? 403 : 400, reason);
  if (!upload.verified() && settings_.require_replay) {
    metrics_.count_replay(Metrics::ReplayCount::unverified_refused, 0);
    return refuse(403, "no recorded game, and one is required");
  }
  // The answer waits for the commit, on no thread: the writer makes it once
  // the batch is stored and hands it to this connection's loop.
  const Exchange& ex = c.exchange;
  auto stored = [this, start = ex.start, peer = std::string(ex.peer), client = c.client, framing = ex.framing,
                 to = c.reply_to](const Upload& stored_upload, const Inserted& stored, const std::string& error) {
    Outcome o = stored.seed_taken ? refuse(403, "replay refused: another game on this seed is stored")
                                  : stored_outcome(stored_upload, stored, error);
    const Exchange later{start, peer, client, "POST", "/tollix/savescores.php", framing};
    stored_answers_.emplace_back(to, finish(later, o, &stored_lines_));
  };
  if (upload.verified() && settings_.replays != nullptr) {
    // Played on the checker's threads, never on a loop; a game that gives its claim goes on to the writer.
    auto checked = [this, stored, start = ex.start, peer = std::string(ex.peer), client = c.client,
                    framing = ex.framing, to = c.reply_to](Upload checked_upload, const ReplayVerdict& v) {
      Outcome o;
      if (v.verified) {
        metrics_.count_replay(Metrics::ReplayCount::verified, v.seconds);
        if (commits_.submit(std::move(checked_upload), stored)) return;
        o = stored_outcome({}, Inserted{}, "service stopping");
      } else {
        metrics_.count_replay(Metrics::ReplayCount::refused, v.seconds);
        o = refuse(403, "replay refused: " + v.reason);
      }
      const Exchange later{start, peer, client, "POST", "/tollix/savescores.php", framing};
      std::string log;
      Reply reply = finish(later, o, &log);
      reply.log = std::move(log);
      settings_.answer_one_later(to, std::move(reply));
    };
    if (!settings_.replays->post(std::move(upload), std::move(checked))) {
      Outcome o = text("busy");
      o.answer.status = 503;
      o.note.reason = "every replay check busy and the queue full";
      return o;
    }
    Outcome o;
    o.later = true;
    return o;
  }
  if (upload.verified()) {
    upload.replay.clear();  // nobody to play it: stored as an unverified result
  } else {
    metrics_.count_replay(Metrics::ReplayCount::unverified, 0);
  }
  const bool queued = commits_.submit(std::move(upload), stored);
  if (!queued) return stored_outcome({}, Inserted{}, "service stopping");
  Outcome o;
  o.later = true;
  return o;
}

// A batch's lines in one write, before any of its answers can be sent; then
// each loop is handed its answers at once.
void ServiceApp::send_stored() {
  write_log_batch(stored_lines_);
  if (!stored_answers_.empty()) settings_.answer_later(stored_answers_);
  stored_answers_.clear();
}

Outcome ServiceApp::stored_outcome(const Upload& upload, const Inserted& stored, const std::string& error) {
  if (stored.id < 0) {
    Outcome o = text("unavailable");
    o.answer.status = 503;
    o.note.reason = "not stored: " + error;
    return o;
  }
  // A retry after a lost answer must hear that it arrived, or the game
  // would send it for ever.
  Outcome o = text("0");
  o.note.stored = true;
  o.note.repeat = stored.duplicate;
  o.note.id = stored.id;
  o.note.upload = upload;
  return o;
}

// The tables for people, in a browser; no script, so the headers allow none.
// The search box is a plain GET form back to the page itself, hence form-action 'self'.
Outcome ServiceApp::page(const Context& c) {
  Outcome o;
  const std::string name = c.request.param("name");
  if (name.empty()) {
    o.answer.set(c.request.param("verified") == "1" ? page_.verified_html() : page_.html(), "text/html; charset=utf-8");
    o.answer.header("Cache-Control", "public, max-age=10");
  } else {
    o.answer.set(page_.search_html(name.substr(0, 200)), "text/html; charset=utf-8");
    o.answer.header("Cache-Control", "no-store");
  }
  o.answer.header("Content-Security-Policy",
                  "default-src 'none'; style-src 'self'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'");
  o.answer.header("X-Content-Type-Options", "nosniff");
  return o;
}

Outcome ServiceApp::style(const Context&) {
  Outcome o;
  o.answer.set(std::string(score_page_style()), "text/css; charset=utf-8");
  o.answer.header("X-Content-Type-Options", "nosniff");
  o.answer.header("Cache-Control", "public, max-age=86400");
  return o;
}

Outcome ServiceApp::page_redirect(const Context&) {
  Outcome o;
  o.answer.status = 301;
  o.answer.header("Location", "/tollix/");
  return o;
}

Outcome ServiceApp::maker_message(const Context& c) {
  Outcome o = text(message_answer(maker_.current()));
  o.note.os = c.request.param("os");
  return o;
}

Outcome ServiceApp::maker_ios(const Context&) { return text(std::to_string(maker_.current().games_ios)); }

Outcome ServiceApp::maker_android(const Context&) { return text(std::to_string(maker_.current().games_android)); }

// For the operator's monitoring only: the client address, as a trusted
// proxy names it, must be in --admin-allow.
bool ServiceApp::admin(const Context& c, Outcome& refused) {
  if (settings_.admin_allow.contains(c.client)) return true;
  refused = text("refused");
  refused.answer.status = 403;
  refused.note.reason = "not an admin address";
  return false;
}

Outcome ServiceApp::healthz(const Context& c) {
  Outcome o;
  if (!admin(c, o)) return o;
  std::string error;
  if (commits_.check_store(kHealthTimeoutMs, error)) return text("ok");
  o = text("unavailable");
  o.answer.status = 503;
  o.note.reason = "store check failed: " + error;
  return o;
}

Outcome ServiceApp::metrics(const Context& c) {
  Outcome o;
  if (!admin(c, o)) return o;
  o.answer.set(metrics_.render(settings_.gauges ? settings_.gauges() : Gauges{}),
               "text/plain; version=0.0.4; charset=utf-8");
  return o;
}

// A verified result's recorded game, as the game uploaded it (packed), for anyone to play back.
Outcome ServiceApp::stored_replay(const Context& c) {
  const std::string_view id_text = std::string_view(c.request.path).substr(kReplayPath.size());
  long long id = 0;
  Outcome o = text("no such replay");
  o.answer.status = 404;
  if (parse_whole_number(id_text, id) != NumberParse::ok || id < 1 || !settings_.read_replay) return o;
  std::string data, error;
  if (!settings_.read_replay(id, data, error)) {
    if (!error.empty()) {
      o = text("unavailable");
      o.answer.status = 503;
      o.note.reason = "replay not read: " + error;
    }
    return o;
  }
  o = Outcome{};
  o.answer.set(std::move(data), "application/octet-stream");
  o.answer.header("Cache-Control", "public, max-age=86400");
  o.answer.header("X-Content-Type-Options", "nosniff");
  return o;
}

Outcome ServiceApp::dispatch(const Context& c) {
  const HttpRequest& r = c.request;
  const std::string_view method = r.method == "HEAD" ? std::string_view("GET") : r.method;
  if (method == "GET" && std::string_view(r.path).substr(0, kReplayPath.size()) == kReplayPath) return stored_replay(c);
  for (const RouteEntry& e : routes_) {
    if (e.path == r.path && e.method == method) return (this->*e.route)(c);
  }
  Outcome o = text("not found");
  o.answer.status = 404;
  return o;
}

bool ServiceApp::may_block(std::string_view request) {
  // A name searched for on the page is looked for among every result held.
  return request.substr(0, 12) == "GET /healthz" || request.substr(0, 13) == "HEAD /healthz" ||
         request.substr(0, 18) == "GET /tollix/?name=" ||
         request.substr(0, 19) == "GET /tollix/replay/" || request.substr(0, 20) == "HEAD /tollix/replay/";
}

void ServiceApp::log_request(const Exchange& ex, const Outcome& o, std::string& log) {
  if (!access_log_.wants(o.answer.status)) return;
  const RouteNote& n = o.note;
  const auto now = std::chrono::steady_clock::now();
  const double ms = std::chrono::duration<double, std::milli>(now - ex.start).count();
  LogRecord line(level_of(o.answer.status), log, now);
  line.str("client", ex.client.empty() ? ex.peer : ex.client);
  if (!ex.client.empty() && ex.client != ex.peer) line.str("proxy", ex.peer);
  line.str("method", ex.method).str("route", ex.path.substr(0, 200));
  line.num("status", o.answer.status).ms("duration_ms", ms);
  if (!n.reason.empty()) line.str("reason", n.reason);
  if (n.stored) {
    if (n.repeat) line.str("repeat", "true");
    line.num("id", n.id).num("table", n.upload.table).num("score", n.upload.score);
    line.num("extra", n.upload.extra).str("name", n.upload.name);
  }
  if (!n.os.empty()) line.str("os", n.os);
}

Reply ServiceApp::finish(const Exchange& ex, Outcome& o, std::string* log) {
  metrics_.count_request(route_of(ex.path), o.answer.status);
  Reply reply;
  reply.close = ex.framing.close;
  reply.log_first = o.answer.status >= 400;
  reply.bytes.reserve(256 + o.answer.content().size());
  write_answer(o.answer, ex.framing, reply.bytes);
  if (log != nullptr) log_request(ex, o, *log);
  return reply;
}

Reply ServiceApp::handle(const RawRequest& raw) {
  Exchange ex;
  ex.start = std::chrono::steady_clock::now();
  ex.peer = raw.peer->ip;
  HttpRequest request;
  std::string client;
  Outcome o;
  const bool readable = parse_request(raw.bytes, request);
  ex.method = request.method;
  ex.path = request.path;
  // After a request that cannot be read, the bytes that follow cannot be trusted.
  ex.framing = AnswerFraming::of(request, raw.last || !request.keep_alive || !readable, settings_.keep_alive_seconds,
                                 settings_.max_requests_per_connection);
  if (readable) {
    client = client_address(settings_.trusted_proxies, raw.peer->ip, request.joined("X-Forwarded-For"),
                            request.joined("Forwarded"));
    ex.client = client;
    o = dispatch(Context{request, client, ex, raw.reply_to});
    if (o.later) {
      Reply reply;
      reply.later = true;
      return reply;
    }
  } else {
    // Not read as a request: its own bytes say who sent it and what it asked for.
    const RequestWords words = request_words(raw.bytes);
    client = forwarded_client(settings_.trusted_proxies, raw.peer->ip, raw.bytes);
    ex.client = client;
    ex.method = words.method;
    ex.path = words.target.substr(0, words.target.find('?'));
    o = text("error");
    o.answer.status = 400;
    o.note.reason = "unreadable request line or header";
  }
  if (o.answer.status >= 400 && o.answer.content().empty()) {
    o.answer.set(o.answer.status == 404 ? "not found" : "error", kText);
  }
  // No route has a validator, so If-Range asks for the whole answer.
  if (request.method == "GET" && o.answer.status == 200 && !request.has("If-Range") && request.has("Range")) {
    // An empty Range header still counts as one (and asks for nothing readable).
    const std::string asked = request.joined("Range");
    cut_to_range(asked.empty() ? " " : asked, o.answer);
  }
  return finish(ex, o, raw.log);
}

}  // namespace tollix_server
