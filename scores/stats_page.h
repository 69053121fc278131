// The statistics page: per game mode the games, best, recent average, sums and the chart of the last results;
// the daily streaks above them.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "kit/widgets.h"

namespace tx {

class stats_page : public Obj {
  ENG_KIND(stats_page, Obj)
 public:
  double mode = 3;  // the mode shown: the wheel's at first
  std::string heading;
  std::array<std::string, 6> labels, values;  // games, best, average, sums, streak, longest streak
  std::vector<double> chart;                   // the last results, oldest first

  void on_create() override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;
  // Shows the next (+1) or previous (-1) mode.
  void turn(int by);

 private:
  void fill();
  double chart_top_ = 0;
};

// The arrows under the page that turn it to the next or the previous mode.
class stats_next : public g_rb {
  ENG_KIND(stats_next, g_rb)
 public:
  void on_create() override;
  void on_step() override;
};

class stats_back : public g_rb {
  ENG_KIND(stats_back, g_rb)
 public:
  void on_create() override;
  void on_step() override;
};

}  // namespace tx
