// Counters of the running service, written out in Prometheus' text exposition format.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace tollix_server {

// The routes a request can take; anything else is "other", so a client
// cannot grow the label set with made-up paths.
enum class Route { fetch, upload, maker_message, maker_ios, maker_android, page, healthz, metrics, rank, play, other };
inline constexpr size_t kRouteCount = 11;

Route route_of(std::string_view path);
const char* route_label(Route route);

// A histogram with fixed upper bounds; observing takes no lock.
template <size_t N>
class Histogram {
 public:
  explicit Histogram(const std::array<double, N>& bounds) : bounds_(bounds) {}
  void observe(double value);
  void write(std::string& out, std::string_view name) const;

 private:
  std::array<double, N> bounds_;
  std::array<std::atomic<uint64_t>, N + 1> buckets_{};  // the last one: above every bound
  std::atomic<uint64_t> count_{0};
  std::atomic<uint64_t> sum_micro_{0};  // the sum in millionths, kept whole for atomic adds
};

// What the front and the cache know at the moment of a scrape.
struct Gauges {
  size_t open_connections = 0;
  uint64_t refused_at_cap = 0;
  std::array<double, 3> table_age_seconds{};
};

class Metrics {
 public:
  Metrics();

  void count_request(Route route, int status);
  // `reason` as logged; it is reduced to a short fixed label.
  void count_refusal(std::string_view reason);
  void observe_commit(double seconds, size_t batch_size);
  // Uploads by what became of their recorded game; `seconds` spent playing it.
  enum class ReplayCount { verified, refused, unverified, unverified_refused };
  void count_replay(ReplayCount what, double seconds);

  std::string render(const Gauges& gauges) const;

 private:
  // Statuses the service gives; any other one is counted as "other".
  static constexpr std::array<int, 17> kStatuses = {200, 206, 301, 304, 400, 403, 404, 405, 408,
                                                    411, 413, 414, 416, 429, 431, 500, 503};
  static constexpr size_t kStatusSlots = kStatuses.size() + 1;
  static constexpr std::array<const char*, 12> kReasons = {
      "rate_limit", "malformed_form", "field_missing", "field_repeated", "table",  "score",
      "extra",      "name",           "check_value",   "too_large",      "replay", "other"};

  std::array<std::array<std::atomic<uint64_t>, kStatusSlots>, kRouteCount> requests_{};
  std::array<std::atomic<uint64_t>, kReasons.size()> refusals_{};
  Histogram<12> commit_seconds_;
  Histogram<10> batch_sizes_;
  std::array<std::atomic<uint64_t>, 4> replays_{};
  Histogram<10> replay_seconds_;
};

}  // namespace tollix_server
