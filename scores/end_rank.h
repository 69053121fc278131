// The end page's place of the result among everyone's: today, this week and all time, from the service.
#pragma once
#include <array>
#include <string>

#include "base/globals.h"

namespace tx {

// Asks rank.php for the result's rank by score in the three spans and draws what came back under the panel;
// nothing at all while offline or when the service does not answer.
class end_rank : public Obj {
  ENG_KIND(end_rank, Obj)
 public:
  static constexpr int kSpans = 3;
  std::array<int, kSpans> request{-1, -1, -1};
  std::array<std::string, kSpans> line;  // "#37 of 1,204 today", or "" until (unless) answered

  void on_create() override;
  void on_http(const eng::HttpAnswer& a) override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;
};

// "1,204" in English, "1.204" in Spanish and "1 204" in French: the catalogue's thousands separator.
std::string grouped_number(long long n, const std::string& separator);
// The rank line for one span, from the catalogue's pattern ("#%1 of %2 today"); "" for an unreadable answer.
std::string rank_line(eng::World& w, int span, const std::string& answer);

}  // namespace tx
