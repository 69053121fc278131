// One row of answers per platform.
#include "engine/platform/capabilities.h"

namespace eng {

Capabilities capabilities_for(Platform p, bool handheld, bool web_share) {
  Capabilities c;
  switch (p) {
    case Platform::Desktop:
      break;
    case Platform::Android:
    case Platform::WindowsPhone:
      c.handheld = true;
      c.store = true;
      c.back_keys = false;
      c.key_controls = false;
      c.name_box_lift = true;
      c.share = ShareKind::System;
      // Android's drivers lose render targets too readily for the view to live in one.
      c.screen_canvas = p != Platform::Android;
      break;
    case Platform::Ios:
      c.handheld = true;
      c.store = true;
      c.exit_button = false;  // iOS programs may not close themselves
      c.back_keys = false;
      c.key_controls = false;
      c.name_box_lift = true;
      c.share = ShareKind::System;
      break;
    case Platform::Web:
      // A page cannot close its tab, has no store behind it and no way to wake the player later.
      c.page = true;
      c.exit_button = false;
      c.reminders = false;
      c.handheld = handheld;
      c.back_keys = !handheld;
      c.key_controls = !handheld;
      c.name_box_lift = handheld;
      c.share = web_share ? ShareKind::WebShare : ShareKind::Download;
      break;
  }
  return c;
}

const char* share_kind_name(ShareKind k) {
  switch (k) {
    case ShareKind::SavePicture: return "save_picture";
    case ShareKind::System: return "system";
    case ShareKind::WebShare: return "web_share";
    case ShareKind::Download: return "download";
  }
  return "?";
}

const char* platform_name(Platform p) {
  switch (p) {
    case Platform::Desktop: return "desktop";
    case Platform::Android: return "android";
    case Platform::Ios: return "ios";
    case Platform::WindowsPhone: return "windows_phone";
    case Platform::Web: return "web";
  }
  return "?";
}

void dump_capabilities(const Capabilities& c, nlohmann::json& out) {
  out = {{"handheld", c.handheld},         {"exit_button", c.exit_button},     {"store", c.store},
         {"reminders", c.reminders},       {"back_keys", c.back_keys},         {"name_box_lift", c.name_box_lift},
         {"screen_canvas", c.screen_canvas}, {"page", c.page},                 {"key_controls", c.key_controls},
         {"share", share_kind_name(c.share)}};
}

}  // namespace eng
