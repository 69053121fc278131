// The end-of-game page's share button: it shares the picture of the lost game with its score, and pulses for
// attention.
#pragma once
#include "kit/widgets.h"

namespace tx {

class mb_share : public g_rb {
  ENG_KIND(mb_share, g_rb)
 public:
  double counter = 0;  // frames to the next attention pulse
  void on_create() override;
  void on_step() override;
  void on_release(double px, double py) override;
  void dump_fields(nlohmann::json& out) const override;
};

}  // namespace tx
