// The web page of the three online tables (GET /tollix/) and its stylesheet.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "score_cache.h"
#include "span_index.h"

namespace tollix_server {

// `text` with &, <, >, " and ' as character references: safe in element
// content and in quoted attribute values.
std::string html_escape(std::string_view text);

// What the page shows besides the all-time tables: each table's best of today
// and of this week, the daily deal's table of today, and a name searched for.
struct PageSpans {
  std::array<std::vector<StoredResult>, kTableCount> today, week;
  std::vector<StoredResult> daily;
  std::string date;    // today, YYYY-MM-DD
  std::string search;  // the searched name's ranks, as ready HTML; empty when none asked
};

// One self-contained HTML page, no script: a section per table, best first,
// results the service played again itself marked; with `game_link`, a link
// to the browser game served beside it; `verified_only` says the tables
// hold only those (the page at ?verified=1).
std::string render_score_page(const std::array<std::vector<StoredResult>, kTableCount>& tables,
                              bool game_link = false, const PageSpans* spans = nullptr, bool verified_only = false);

// The page's one stylesheet, served at /tollix/style.css.
std::string_view score_page_style();

// The page made from the cache, remade only after a table has changed, so a
// request costs what a fetch does.
class ScorePage {
 public:
  explicit ScorePage(const ScoreCache& cache, bool game_link = false, const SpanIndex* spans = nullptr)
      : cache_(cache), game_link_(game_link), spans_(spans) {}
  std::shared_ptr<const std::string> html();
  // The all-time tables with only the verified results, ranked among themselves (the spans do not know them).
  std::shared_ptr<const std::string> verified_html();
  // The page with a name's best rank in every table and span above the tables; made for each search.
  std::string search_html(const std::string& name);

 private:
  PageSpans spans_now(int64_t today) const;
  const ScoreCache& cache_;
  const bool game_link_;
  const SpanIndex* spans_;
  int64_t day_ = -1;
  std::mutex mutex_;
  uint64_t version_ = ~uint64_t{0};
  std::shared_ptr<const std::string> html_;
  uint64_t verified_version_ = ~uint64_t{0};
  std::shared_ptr<const std::string> verified_html_;
};

}  // namespace tollix_server
