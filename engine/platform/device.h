// Facts about the device the program runs on; the headless driver and command-line options set them.
#pragma once
#include <string>

#include "engine/platform/capabilities.h"
#include "engine/core/types.h"

namespace eng {

struct Device {
  Platform platform = Platform::Desktop;
  Capabilities caps;        // what the platform can do: the game asks these, not the platform's name
  std::string page_origin;  // in a browser: the page's scheme, host and port
  int display_w = 1920, display_h = 1080;
  int orientation = 0;   // the platform's display orientation value, 0 to 3
  int device_class = 0;  // 2 and 3: the two tablet classes of iOS
  std::string language = "en";  // two-letter code
  bool network = true;
  bool paused = false;  // app sent to the background
  int aa_levels = 0;    // supported multisample levels as the sum of 2, 4 and 8
  int aa_samples = 0;   // the level the display was last reset to
  bool vsync = false;
};

}  // namespace eng
