// The maker's four contact buttons on the last how-to page.
#pragma once
#include "kit/widgets.h"

namespace tx {

// One of four: the n-th created (0 to 3) opens the social page, the microblog, the website or a mail. Shown, and
// taking touches, only on the last how-to page.
class contact_button : public g_reubicable {
  ENG_KIND(contact_button, g_reubicable)
 public:
  double image_index = 0;
  void on_create() override;
  void on_step() override;
  void on_release(double px, double py) override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;
  // The address this button opens on the running system.
  const char* target() const;
};

}  // namespace tx
