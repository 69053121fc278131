// Small value types shared by every part of the engine and the game.
#pragma once
#include <cstdint>
#include <string>

namespace eng {

struct Colour {
  uint8_t r = 255, g = 255, b = 255;
  constexpr bool operator==(const Colour&) const = default;
};

constexpr Colour rgb(uint32_t hex) {
  return Colour{uint8_t((hex >> 16) & 0xFF), uint8_t((hex >> 8) & 0xFF), uint8_t(hex & 0xFF)};
}

constexpr Colour c_white = rgb(0xFFFFFF);
constexpr Colour c_black = rgb(0x000000);

// "#RRGGBB", as the state dump writes colours.
std::string colour_hex(Colour c);

enum class Platform { Desktop, Android, Ios, WindowsPhone, Web };

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

// Keys the game reacts to. Escape and Backspace arrive as Back on desktop unless a text box owns the keyboard.
// BackTab is Tab with Shift held; P pauses.
// New keys go after Other, so the numbers of the older ones stay as recorded.
enum class Key {
  None, Back, Space, R, F12, Left, Right, Up, Down, Enter, Backspace, Escape, Tab, BackTab, F11, P, Other,
  PageUp, PageDown, Home, End, F1
};
constexpr Key kLastKey = Key::F1;  // a key number past it is none the engine knows

Key key_from_name(const std::string& name);
const char* key_name(Key k);
// Whether the key types into a focused text field rather than acting (letters, Space); the character it types
// where the driver has to say it, else null.
bool key_types(Key k);
const char* key_typed_text(Key k);
// The key a game-pad button stands for: "a" Enter, "b" Back, "start" P, "dpad_up" ... the arrows; None if unknown.
Key key_from_pad_button(const std::string& name);

}  // namespace eng
