// The settings page's music and sound-effect switches: each applies and saves its volume as soon as it flips.
#pragma once
#include "kit/widgets.h"

namespace tx {

class msw_mus : public g_sw {
  ENG_KIND(msw_mus, g_sw)
 public:
  void on_create() override;
  void on_step() override;
};

class msw_sfx : public g_sw {
  ENG_KIND(msw_sfx, g_sw)
 public:
  void on_create() override;
  void on_step() override;
};

}  // namespace tx
