// The settings page's swatch rows: token look, colour palette and target value, three swatches each.
#pragma once
#include <string>

#include "screens/menu_canvas.h"
#include "base/messages.h"
#include "kit/widgets.h"

namespace tx {

// What the three rows share: the place in the row, the selection and the row label drawn by the first swatch.
class Swatch : public g_reubicable {
  ENG_KIND(Swatch, g_reubicable)
 public:
  double my_number = 0;  // 1, 2, 3 in creation order within its kind
  double selected = 0;
  double size = 0.8;
  eng::Colour colour{};
  int t_font = fnt_button;

  void on_step() override;
  void on_release(double px, double py) override;
  bool focusable() const override { return visible; }
  void press_by_key() override { on_release(x, y); }
  void on_destroy() override;
  ~Swatch() override;
  void dump_fields(nlohmann::json& out) const override;

 protected:
  // Applies and saves this swatch's choice.
  virtual void choose() = 0;
  virtual int touch_image() const = 0;
  // The row label: only the first swatch draws it, 80 px left of itself.
  void draw_label(Msg message, double wrap_width);
  // A token image with its number, as the token-look and target rows show them.
  void draw_token(int image, double number);
  // Draws paint(cx, cy) centred on the swatch through its canvas, painted again only when key changes.
  template <class Paint>
  void draw_cached(const CanvasCache::Key& key, Paint&& paint) {
    eng::Gfx& gr = gfx();
    if (picture_.ready(gr, kSide, kSide, key, g().c_background, [&] { paint(kSide / 2.0, kSide / 2.0); }))
      picture_.draw_centred(gr, x, y);
    else
      paint(x, y);
  }

 private:
  static constexpr int kSide = 104;  // px: the largest picture, the blue cover at scale 1, with a margin
  CanvasCache picture_;
  std::string label_;
  bool label_ready_ = false;
};

class msw_token : public Swatch {
  ENG_KIND(msw_token, Swatch)
 public:
  void on_create() override;
  void on_draw() override;

 protected:
  void choose() override;
  int touch_image() const override { return image(); }

 private:
  int image() const;
};

class msw_value : public Swatch {
  ENG_KIND(msw_value, Swatch)
 public:
  void on_create() override;
  void on_draw() override;

 protected:
  void choose() override;
  int touch_image() const override { return int(g().token_spr); }
};

class msw_pal : public Swatch {
  ENG_KIND(msw_pal, Swatch)
 public:
  void on_create() override;
  void on_draw() override;

 protected:
  void choose() override;
  int touch_image() const override { return swf_circle; }
};

}  // namespace tx
