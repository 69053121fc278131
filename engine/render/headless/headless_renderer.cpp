// The headless renderer's set-up: no video driver, so no display (and no X) is ever touched.
#include "engine/render/headless/headless_renderer.h"

namespace eng {

bool HeadlessRenderer::start() { return make_screen(); }

}  // namespace eng
