// Placement base of the widget kit: a fixed offset from an edge or the centre of the view, kept every frame.
#include "engine/core/world.h"
#include "kit/widgets.h"

namespace tx {

namespace {
// A centred offset counts from the middle; otherwise a negative one counts back from the far edge.
double along(double origin, double extent, double offset, double centered) {
  if (truth(centered)) return origin + extent / 2 + offset;
  if (offset < 0) return origin + extent + offset;
  return origin + offset;
}
}  // namespace

void g_reubicable::on_create() {
  // Off the view until the first update has placed it, so a creator's late field changes never flash.
  x = -100;
  y = -100;
}

void g_reubicable::on_step() { place(); }

void g_reubicable::place() {
  const eng::View& v = world().view;
  x = along(v.x, v.w, x_offset, x_centered);
  y = along(v.y, v.h, y_offset, y_centered);
}

void g_reubicable::dump_fields(nlohmann::json& out) const {
  ENG_DUMP(out, x_offset, y_offset, x_centered, y_centered);
}

}  // namespace tx
