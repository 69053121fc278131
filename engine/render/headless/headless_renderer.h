// No window: the software renderer's picture is drawn into memory and never shown, only read back (tests, the
// headless driver's screenshots).
#pragma once
#include "engine/render/software/software_renderer.h"

namespace eng {

class HeadlessRenderer : public SoftwareRenderer {
 public:
  explicit HeadlessRenderer(Gfx::Impl& p) : SoftwareRenderer(p) {}

  bool start() override;

 protected:
  void present() override {}
  // Held in memory, the picture can always be read, whether or not the screen canvas is switched on.
  bool picture_readable() const override { return true; }
};

}  // namespace eng
