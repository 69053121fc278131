// The web page of the three online tables (GET /tollix/) and its stylesheet.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "score_cache.h"

namespace tollix_server {

// `text` with &, <, >, " and ' as character references: safe in element
// content and in quoted attribute values.
std::string html_escape(std::string_view text);

// One self-contained HTML page, no script: a section per table, best first;
// with `game_link`, a link to the browser game served beside it.
std::string render_score_page(const std::array<std::vector<StoredResult>, kTableCount>& tables,
                              bool game_link = false);

// The page's one stylesheet, served at /tollix/style.css.
std::string_view score_page_style();

// The page made from the cache, remade only after a table has changed, so a
// request costs what a fetch does.
class ScorePage {
 public:
  explicit ScorePage(const ScoreCache& cache, bool game_link = false) : cache_(cache), game_link_(game_link) {}
  std::shared_ptr<const std::string> html();

 private:
  const ScoreCache& cache_;
  const bool game_link_;
  std::mutex mutex_;
  uint64_t version_ = ~uint64_t{0};
  std::shared_ptr<const std::string> html_;
};

}  // namespace tollix_server
