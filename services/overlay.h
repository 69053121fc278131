// Modal overlays standing in for the system's own screens (ads, rating prompt, message dialog), and the start-up
// call that lets the platform's layers show them.
#pragma once
#include "base/globals.h"

namespace tx {

// Drawn above everything, the ad banner included.
constexpr int kDepthOverlay = -2000000;

// While one shows it alone takes touches and keys. A tap (pressed and released on it) and the Back key are its
// own; the touch that closes it reaches nothing beneath. Overlays opened over one another stack: closing the top
// one gives the keys back to the newest one left. They outlive scene changes, as the system's screens do.
class modal_overlay : public Obj {
  ENG_KIND(modal_overlay, Obj)
 public:
  void on_create() override;
  void on_destroy() override;
  void on_press(double px, double py) override;
  void on_release(double px, double py) override;
  void on_key_release(eng::Key k) override;
  void dump_fields(nlohmann::json& out) const override;

 protected:
  virtual void on_tap(double /*px*/, double /*py*/) { destroy(); }
  virtual void on_back() { destroy(); }
  // A veil over the whole view.
  void draw_veil(eng::Colour c, double alpha);

 private:
  bool pressed_ = false;  // a touch began on the overlay
};

// Hands the platform layers the functions that show their screens and allows the build's app-link schemes.
// Runs once per program start, before the services start.
void start_platform_services(eng::World& w);

}  // namespace tx
