// Counters of the running service, written out in Prometheus' text exposition format.
#include "metrics.h"

#include <cstdio>

#include "process_metrics.h"

#ifndef TOLLIX_VERSION
// Has to be a string literal when the build defines it, since render() joins it to the literals on
// either side.
#define TOLLIX_VERSION "unknown"
#endif

namespace tollix_server {

namespace {

// Sorts requests, refusals, commits and replays into fixed sets of atomic counters, and turns them
// into text when scraped. The count and observe methods map their argument to an array index and
// add with relaxed atomics, so threads that answer requests take no lock here. render() walks the
// same arrays, taking each label from the table at the same index, and adds the caller's gauges
// and the process figures read at that moment. The order of each label table is therefore tied to
// the order of its enum or index.
const char* const kRouteLabels[kRouteCount] = {"fetch", "upload",  "maker_message", "maker_ios", "maker_android",
                                               "page",  "healthz", "metrics",       "rank",      "play",
                                               "other"};

// Nine significant digits without trailing zeros, so a bound of 0.0005 is written "0.0005" and 1
// as "1".
void append_number(std::string& out, double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", v);
  out += text;
}

// Goes once before the samples of a metric. The help text is copied without escaping, so it must
// hold no line break or backslash.
void header(std::string& out, std::string_view name, std::string_view type, std::string_view help) {
  out += "# HELP ";
  out += name;
  out += ' ';
  out += help;
  out += "\n# TYPE ";
  out += name;
  out += ' ';
  out += type;
  out += '\n';
}

}  // namespace

// Compares the whole path, case included, so a query must already be cut off.
Route route_of(std::string_view path) {
  if (path == "/tollix/getscores.php") return Route::fetch;
  if (path == "/tollix/savescores.php") return Route::upload;
  if (path == "/vorn/getmess.php") return Route::maker_message;
  if (path == "/vorn/ig.php") return Route::maker_ios;
  if (path == "/vorn/ag.php") return Route::maker_android;
  if (path == "/tollix/" || path == "/tollix") return Route::page;
  if (path == "/healthz") return Route::healthz;
  if (path == "/metrics") return Route::metrics;
  if (path == "/tollix/rank.php") return Route::rank;
  // The browser game's files are one route: their names are the build's, not a label a client may grow.
  if (path == "/tollix/play" || path.substr(0, 13) == "/tollix/play/") return Route::play;
  // "/tollix/player" ends here too: the play prefix includes its closing slash.
  return Route::other;
}

// The enum's value is the index, so a new route needs its label at the same position and
// kRouteCount raised.
const char* route_label(Route route) { return kRouteLabels[static_cast<size_t>(route)]; }

// Adds to one bucket only, the first whose bound is not below the value; write() does the summing.
// With bounds 1, 2, 4, a value of 2 goes in the second bucket and 3 in the third; a value above
// every bound leaves i at N, the extra last bucket.
template <size_t N>
void Histogram<N>::observe(double value) {
  size_t i = 0;
  while (i < N && value > bounds_[i]) ++i;
  buckets_[i].fetch_add(1, std::memory_order_relaxed);
  count_.fetch_add(1, std::memory_order_relaxed);
  // Adding 0.5 rounds to the nearest millionth: 0.0015 becomes 1500. The value must not be
  // negative, as the sum is unsigned.
  sum_micro_.fetch_add(static_cast<uint64_t>(value * 1e6 + 0.5), std::memory_order_relaxed);
}

// Prometheus buckets are cumulative, so stored counts of 3, 1, 0 come out as 3, 4, 4.
template <size_t N>
void Histogram<N>::write(std::string& out, std::string_view name) const {
  uint64_t cumulative = 0;
  for (size_t i = 0; i <= N; ++i) {
    cumulative += buckets_[i].load(std::memory_order_relaxed);
    out += name;
    out += "_bucket{le=\"";
    if (i < N) {
      append_number(out, bounds_[i]);
    } else {
      out += "+Inf";
    }
    out += "\"} ";
    out += std::to_string(cumulative);
    out += '\n';
  }
  out += name;
  out += "_sum ";
  append_number(out, static_cast<double>(sum_micro_.load(std::memory_order_relaxed)) / 1e6);
  out += '\n';
  out += name;
  out += "_count ";
  out += std::to_string(count_.load(std::memory_order_relaxed));
  out += '\n';
}

// Bounds must rise, because observe() stops at the first one that fits, and their number must
// match each histogram's template argument.
Metrics::Metrics()
    : commit_seconds_({0.0005, 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 5}),
      batch_sizes_({1, 2, 4, 8, 16, 32, 64, 128, 256, 512}),
      replay_seconds_({0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1}) {}

void Metrics::count_request(Route route, int status) {
  // One past the last known status, the "other" slot, unless the loop finds a match.
  size_t slot = kStatuses.size();
  for (size_t i = 0; i < kStatuses.size(); ++i) {
    if (kStatuses[i] == status) slot = i;
  }
  requests_[static_cast<size_t>(route)][slot].fetch_add(1, std::memory_order_relaxed);
}

void Metrics::count_refusal(std::string_view reason) {
  // substr stops at the end of the text, so a reason shorter than the prefix simply compares
  // unequal.
  const auto starts = [&](std::string_view prefix) { return reason.substr(0, prefix.size()) == prefix; };
  const auto has = [&](std::string_view part) { return reason.find(part) != std::string_view::npos; };
  // Each k is a position in kReasons; a reason that matches nothing keeps the last, "other". A
  // "field" reason needs its second word as well, or it also stays there.
  size_t k = kReasons.size() - 1;
  if (starts("more than")) k = 0;
  else if (starts("malformed")) k = 1;
  else if (starts("field") && has("missing")) k = 2;
  else if (starts("field") && has("twice")) k = 3;
  else if (starts("table")) k = 4;
  else if (starts("score")) k = 5;
  else if (starts("extra")) k = 6;
  else if (starts("name")) k = 7;
  else if (starts("wrong check value")) k = 8;
  else if (starts("body over") || starts("header over")) k = 9;
  else if (starts("replay") || starts("no recorded game")) k = 10;
  refusals_[k].fetch_add(1, std::memory_order_relaxed);
}

void Metrics::observe_commit(double seconds, size_t batch_size) {
  commit_seconds_.observe(seconds);
  batch_sizes_.observe(static_cast<double>(batch_size));
}

void Metrics::count_replay(ReplayCount what, double seconds) {
  replays_[static_cast<size_t>(what)].fetch_add(1, std::memory_order_relaxed);
  // Only these two outcomes come from a game that was played, so the time passed with the others
  // is left out of the histogram.
  if (what == ReplayCount::verified || what == ReplayCount::refused) replay_seconds_.observe(seconds);
}

std::string Metrics::render(const Gauges& g) const {
  std::string out;
  out.reserve(8192);
  header(out, "tollix_http_requests_total", "counter", "Requests answered, by route and status.");
  for (size_t r = 0; r < kRouteCount; ++r) {
    for (size_t s = 0; s < kStatusSlots; ++s) {
      const uint64_t n = requests_[r][s].load(std::memory_order_relaxed);
      // Pairs never seen are skipped, which keeps most of the route and status grid out of the
      // text; the refusal and replay counters below are written even at zero.
      if (n == 0) continue;
      out += "tollix_http_requests_total{route=\"";
      out += kRouteLabels[r];
      out += "\",status=\"";
      out += s < kStatuses.size() ? std::to_string(kStatuses[s]) : "other";
      out += "\"} ";
      out += std::to_string(n);
      out += '\n';
    }
  }
  header(out, "tollix_upload_refusals_total", "counter", "Uploads refused, by reason.");
  for (size_t k = 0; k < kReasons.size(); ++k) {
    out += "tollix_upload_refusals_total{reason=\"";
    out += kReasons[k];
    out += "\"} ";
    out += std::to_string(refusals_[k].load(std::memory_order_relaxed));
    out += '\n';
  }
  header(out, "tollix_commit_seconds", "histogram", "Time to store one group commit, in seconds.");
  commit_seconds_.write(out, "tollix_commit_seconds");
  header(out, "tollix_commit_batch_size", "histogram", "Uploads stored together in one group commit.");
  batch_sizes_.write(out, "tollix_commit_batch_size");
  header(out, "tollix_replay_uploads_total", "counter",
         "Uploads by their recorded game: verified, refused by it, unverified (none), refused for having none.");
  // In the order of ReplayCount, whose value count_replay() uses as the index.
  static const char* const kReplayLabels[] = {"verified", "refused", "unverified", "unverified_refused"};
  for (size_t k = 0; k < replays_.size(); ++k) {
    out += "tollix_replay_uploads_total{result=\"";
    out += kReplayLabels[k];
    out += "\"} ";
    out += std::to_string(replays_[k].load(std::memory_order_relaxed));
    out += '\n';
  }
  header(out, "tollix_replay_seconds", "histogram", "Time to play one upload's recorded game again, in seconds.");
  replay_seconds_.write(out, "tollix_replay_seconds");
  header(out, "tollix_open_connections", "gauge", "Client connections open now.");
  out += "tollix_open_connections ";
  out += std::to_string(g.open_connections);
  out += '\n';
  header(out, "tollix_connections_refused_total", "counter", "Connections refused at the connection cap.");
  out += "tollix_connections_refused_total ";
  out += std::to_string(g.refused_at_cap);
  out += '\n';
  header(out, "tollix_table_age_seconds", "gauge", "Seconds since each cached table last changed or was read.");
  for (size_t t = 0; t < g.table_age_seconds.size(); ++t) {
    out += "tollix_table_age_seconds{table=\"";
    out += std::to_string(t);
    out += "\"} ";
    append_number(out, g.table_age_seconds[t]);
    out += '\n';
  }
  const ProcessFigures p = read_process_figures();
  const auto figure = [&out](const char* name, const char* type, const char* help, double value) {
    header(out, name, type, help);
    // Twelve digits: the start time needs ten before the point.
    char text[40];
    // With append_number's nine digits, a start time of 1800000123 would come out as
    // 1.80000012e+09, three seconds off.
    std::snprintf(text, sizeof text, " %.12g\n", value);
    out += name;
    out += text;
  };
  figure("process_cpu_seconds_total", "counter", "User and system CPU time spent, in seconds.", p.cpu_seconds);
  figure("process_resident_memory_bytes", "gauge", "Resident memory size, in bytes.", p.resident_bytes);
  figure("process_open_fds", "gauge", "Open file descriptors.", p.open_fds);
  figure("process_start_time_seconds", "gauge", "Start time of the process since the Unix epoch, in seconds.",
         p.start_time_seconds);
  header(out, "tollix_build_info", "gauge", "The running build; always 1.");
  out += "tollix_build_info{version=\"" TOLLIX_VERSION "\"} 1\n";
  return out;
}

// The template's member bodies are in this source file, so each size used elsewhere must be
// instantiated here or it will not link.
template class Histogram<12>;
template class Histogram<10>;

}  // namespace tollix_server
