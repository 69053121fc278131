// Analytics, the weekly reminder, the rating prompt opened at start-up and the rating button.
#pragma once
#include <string>

#include "services/overlay.h"
#include "kit/widgets.h"

namespace tx {

constexpr const char* kReminderData = "TX_reminder";
constexpr double kReminderDelay = 7 * 24 * 3600;  // one week, in seconds

void analytics_init(eng::World& w);
void analytics_sendevent(eng::World& w, const std::string& first, const std::string& second);
void launch_reminder(eng::World& w);
// -1 on systems without a store (nothing shown), else 0.
double launch_rate_mess(eng::World& w);
// The product's store page for the running system: the iOS page on iOS, the Android page elsewhere.
const char* store_page(eng::World& w);

class mb_rate : public g_rb {
  ENG_KIND(mb_rate, g_rb)
 public:
  void on_create() override;
  void on_step() override;
  void on_release(double px, double py) override;
};

// The system's rating prompt: a question with an accept and a decline button; accepting opens the store page.
class rate_prompt : public modal_overlay {
  ENG_KIND(rate_prompt, modal_overlay)
 public:
  std::string question, accept, decline, url;

  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;
  // The two buttons' centres; each is kButtonW x kButtonH.
  void accept_centre(double& cx, double& cy) const;
  void decline_centre(double& cx, double& cy) const;
  static constexpr double kButtonW = 220, kButtonH = 80;

 protected:
  void on_tap(double px, double py) override;

 private:
  std::string wrapped_;
  double wrapped_for_ = -1;
};

}  // namespace tx
