// Answers of the tables by day and week (getscores.php with span, date or deal) and of rank.php.
#pragma once

#include <cstdint>
#include <string>

#include "http_request.h"
#include "span_index.h"

namespace tollix_server {

// Which list a request names: "tb" (0-2, or 3 for the daily deal), "span"
// (day, week, all), "date" (YYYY-MM-DD, any day of a past week) or, for the
// daily table, "deal" (YYYYMMDD). `today` is the service's UTC day.
struct SpanQuery {
  int table = 0;
  Span span = Span::all;
  int64_t day = 0;
  bool day_given = false;
};

// Empty when the request names a list, else why not (the 400's reason).
std::string read_span_query(const HttpRequest& req, int64_t today, SpanQuery& out);

// Whether a fetch asks for more than the all-time top 100, which the old
// answer (and its cache) serves unchanged.
bool wants_span(const HttpRequest& req);

// The body of a rank.php answer, or empty with `status` and `reason` set.
std::string rank_json(const SpanIndex& index, const HttpRequest& req, int64_t today, int& status,
                      std::string& reason);

// `text` as a JSON string, quotes included.
std::string json_string(const std::string& text);

}  // namespace tollix_server
