// What the platform the game runs on can do. The game asks these, never the platform's name, so a new platform
// (a browser on a phone or on a computer) is a new row of answers rather than new tests across the game.
#pragma once
#include <nlohmann/json.hpp>

#include "engine/core/types.h"

namespace eng {

// How a picture and its text leave the game.
enum class ShareKind {
  SavePicture,  // a numbered copy in the pictures folder, the text on the clipboard (a computer's desktop)
  System,       // handed to the system's share sheet (phones' apps)
  WebShare,     // the browser's share sheet (navigator.share with files)
  Download,     // a browser without it: the picture is downloaded, the text copied
};

struct Capabilities {
  bool handheld = false;         // the view takes the display's shape and turns with it
  bool exit_button = true;       // the program may close itself
  bool store = false;            // an app store behind it: its ads, its rating prompt and rating button
  bool reminders = true;         // notifications scheduled for later
  bool back_keys = true;         // Escape and Backspace mean Back (a keyboard is there)
  bool name_box_lift = false;    // the view rises while an on-screen keyboard covers its lower part
  bool screen_canvas = true;     // the view is drawn through a canvas of its own (captures read it)
  bool page = false;             // inside a browser's page: its own input, storage and addresses
  bool key_controls = true;      // keys are the way to play (a computer's keyboard), not touches
  ShareKind share = ShareKind::SavePicture;
};

// The answers for a platform: `handheld` says a browser runs on a phone or tablet (the other platforms know
// their own), `web_share` that the browser can share files.
Capabilities capabilities_for(Platform p, bool handheld, bool web_share);

const char* share_kind_name(ShareKind k);
const char* platform_name(Platform p);
void dump_capabilities(const Capabilities& c, nlohmann::json& out);

}  // namespace eng
