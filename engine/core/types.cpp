// Colour text form and key names of the driver's scripts.
#include "engine/core/types.h"

#include <cstdio>

namespace eng {

// Converts colours to text, and keys to and from the names used in scripts, by searching two small
// fixed tables from the top.
std::string colour_hex(Colour c) {
  // Seven characters and the closing null: each channel is one byte and prints as exactly two
  // digits.
  char b[8];
  std::snprintf(b, sizeof b, "#%02X%02X%02X", c.r, c.g, c.b);
  return b;
}

namespace {
struct KeyName {
  Key k;
  const char* name;
};
// Read in both directions, so names and keys must each appear once. None and Other have no row,
// and key_name gives "other" for both.
constexpr KeyName kNames[] = {{Key::Back, "back"},   {Key::Space, "space"},   {Key::R, "r"},
                              {Key::F12, "f12"},     {Key::Left, "left"},     {Key::Right, "right"},
                              {Key::Up, "up"},       {Key::Down, "down"},     {Key::Enter, "enter"},
                              {Key::Backspace, "backspace"}, {Key::Escape, "escape"},
                              {Key::Tab, "tab"},     {Key::BackTab, "shift+tab"}, {Key::F11, "f11"},
                              {Key::P, "p"},         {Key::PageUp, "pageup"}, {Key::PageDown, "pagedown"},
                              {Key::Home, "home"},   {Key::End, "end"},       {Key::F1, "f1"}};
constexpr KeyName kPadButtons[] = {{Key::Enter, "a"},          {Key::Back, "b"},           {Key::P, "start"},
                                   {Key::Up, "dpad_up"},       {Key::Down, "dpad_down"},   {Key::Left, "dpad_left"},
                                   {Key::Right, "dpad_right"}};
}  // namespace

Key key_from_pad_button(const std::string& name) {
  for (const auto& n : kPadButtons)
    if (name == n.name) return n.k;
  return Key::None;
}

Key key_from_name(const std::string& name) {
  for (const auto& n : kNames)
    if (name == n.name) return n.k;
  // Tells an empty name from an unknown one; check_script refuses both.
  return name.empty() ? Key::None : Key::Other;
}

// Other counts as typing although key_typed_text has no character for it, so true here does not
// mean that the text is known.
bool key_types(Key k) { return k == Key::Space || k == Key::R || k == Key::P || k == Key::Other; }

const char* key_typed_text(Key k) {
  switch (k) {
    case Key::Space: return " ";
    case Key::R: return "r";
    case Key::P: return "p";
    default: return nullptr;
  }
}

const char* key_name(Key k) {
  for (const auto& n : kNames)
    if (n.k == k) return n.name;
  return "other";
}

}  // namespace eng
