// Answers of the tables by day and week (getscores.php with span, date or deal) and of rank.php.
#include "span_routes.h"

#include "utc_day.h"
#include "validate.h"

namespace tollix_server {

namespace {

// Turns the query parameters of a table or rank request into a table, a span and a day, and builds
// the JSON answer to a rank question. rank_json first has read_span_query check the parameters,
// then asks the SpanIndex for a score's or an id's place and writes the rows around it. An empty
// reason means success all the way through; any other text is the refusal. The current day comes
// in as an argument, so nothing here reads a clock.
bool has_param(const HttpRequest& req, std::string_view name) {
  for (const auto& [key, value] : req.params) {
    if (key == name) return true;
  }
  return false;
}

}  // namespace

// Presence alone decides, so an empty "date=" counts too and is left to read_span_query to judge.
// Table 3 counts without any of them.
bool wants_span(const HttpRequest& req) {
  return has_param(req, "span") || has_param(req, "date") || has_param(req, "deal") || req.param("tb") == "3";
}

// Returns an empty string when `out` is complete; after a refusal `out` may be half filled.
std::string read_span_query(const HttpRequest& req, int64_t today, SpanQuery& out) {
  const std::string tb = req.param("tb");
  if (tb.size() != 1 || tb[0] < '0' || tb[0] > '3') return "no such table";
  out = SpanQuery{};
  out.table = tb[0] - '0';
  // Stands when no day is named; day_given keeps that case apart from a caller naming today.
  out.day = today;
  if (has_param(req, "date")) {
    if (!parse_iso_date(req.param("date"), out.day)) return "date is not a day as YYYY-MM-DD";
    out.day_given = true;
  }
  if (has_param(req, "deal")) {
    if (out.table != kDailyTable) return "deal given for a table without deals";
    if (out.day_given) return "give deal or date, not both";
    long long id = 0;
    if (parse_whole_number(req.param("deal"), id) != NumberParse::ok || !day_of_deal_id(id, out.day)) {
      return "deal is not a date as YYYYMMDD";
    }
    out.day_given = true;
  }
  if (out.day_given && out.day > today) return "date in the future";
  if (out.table == kDailyTable && !out.day_given) return "the daily table needs deal=YYYYMMDD or date=YYYY-MM-DD";
  const std::string span = req.param("span");
  if (span.empty()) {
    // With table 0, a date alone means that day's list, and neither date nor span means all time.
    out.span = out.day_given || out.table == kDailyTable ? Span::day : Span::all;
  } else if (span == "day") {
    out.span = Span::day;
  } else if (span == "week") {
    out.span = Span::week;
  } else if (span == "all") {
    if (out.day_given) return "span=all takes no date";
    out.span = Span::all;
  } else {
    return "span is not day, week or all";
  }
  // Only "week" gets this far for the daily table: it has a day by now, so "all" was refused
  // above.
  if (out.table == kDailyTable && out.span != Span::day) return "the daily table keeps one table per deal";
  return {};
}

std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Unsigned, so that bytes of 0x80 and up are not taken for negative control characters where
    // char is signed.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      static const char hex[] = "0123456789abcdef";
      out += "\\u00";
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string rank_json(const SpanIndex& index, const HttpRequest& req, int64_t today, int& status,
                      std::string& reason) {
  // Set first, so each early return below is a 400 unless it says otherwise.
  status = 400;
  SpanQuery q;
  reason = read_span_query(req, today, q);
  if (!reason.empty()) return {};
  const bool by_score = has_param(req, "score"), by_id = has_param(req, "id");
  // Equal means both or neither were given.
  if (by_score == by_id) {
    reason = "give score=S or id=ID";
    return {};
  }
  long long n = 0;
  if (parse_whole_number(req.param(by_score ? "score" : "id"), n) != NumberParse::ok) {
    reason = by_score ? "score is not a whole number" : "id is not a whole number";
    return {};
  }
  RankAnswer a;
  if (by_score) {
    index.rank_of_score(q.table, q.span, q.day, n, a);
  } else if (!index.rank_of_id(q.table, q.span, q.day_given ? q.day : -1, n, a)) {
    status = 404;
    reason = "no such result in that table and span";
    return {};
  }
  status = 200;
  std::string out = "{\"rank\":" + std::to_string(a.rank) + ",\"of\":" + std::to_string(a.of) + ",\"around\":[";
  for (size_t i = 0; i < a.around.size(); ++i) {
    const RankRow& r = a.around[i];
    if (i > 0) out += ',';
    out += "{\"rank\":" + std::to_string(r.rank) + ",\"name\":" + json_string(r.name) +
           ",\"score\":" + std::to_string(r.score) + ",\"extra\":" + std::to_string(r.extra) + "}";
  }
  out += "]}";
  return out;
}

}  // namespace tollix_server
