// The maker's channel: the news message and game count fetched at start-up, the maker's games button with its
// badge, the four contact buttons, and the message dialog the news is shown in.
#pragma once
#include <string>
#include <vector>

#include "services/overlay.h"
#include "kit/widgets.h"

namespace tx {

// The message service's base address: the --maker-url option, else in a browser the page's origin and /vorn/, else
// the build's TOLLIX_MAKER_URL (empty: every request fails at once).
std::string maker_base(eng::World& w);

// A message answer split at its "|" separators: each field is the text before one separator.
std::vector<std::string> split_fields(const std::string& text);

class vornmess : public Obj {
  ENG_KIND(vornmess, Obj)
 public:
  double last_mess = 2, count = 0;
  int request = -1;
  void on_create() override;
  void on_http(const eng::HttpAnswer& a) override;
  void dump_fields(nlohmann::json& out) const override;
};

class gamecounter : public Obj {
  ENG_KIND(gamecounter, Obj)
 public:
  int request = -1;
  void on_create() override;
  void on_http(const eng::HttpAnswer& a) override;
  void dump_fields(nlohmann::json& out) const override;
};

class mb_vorn : public g_rb {
  ENG_KIND(mb_vorn, g_rb)
 public:
  void on_create() override;
  void on_step() override;
  void on_release(double px, double py) override;
  void on_draw() override;
  bool focusable() const override { return visible && sprite >= 0; }
  void press_by_key() override { on_release(x, y); }

 private:
  double badge_value_ = 0;
  std::string badge_text_;
};

// The system's non-blocking message dialog: one text, closed by a tap or the Back key.
class system_message : public modal_overlay {
  ENG_KIND(system_message, modal_overlay)
 public:
  std::string text;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;

 private:
  std::string wrapped_;
  double wrapped_h_ = 0;
  bool wrapped_done_ = false;
};

}  // namespace tx
