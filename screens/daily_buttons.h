// The main page's buttons to today's daily deal and to the statistics page.
#pragma once
#include "kit/widgets.h"

namespace tx {

// The main page's buttons: today's daily deal, and the statistics page.
class mb_daily : public g_rb {
  ENG_KIND(mb_daily, g_rb)
 public:
  void on_create() override;
  void on_step() override;
};

class mb_stats : public g_rb {
  ENG_KIND(mb_stats, g_rb)
 public:
  void on_create() override;
  void on_step() override;
};

// Where the two sit: a row above the page buttons in portrait; in landscape, where the rate button takes that
// place, a column above it.
void place_daily_buttons(eng::World& w, g_rb& b, int index);

}  // namespace tx
