// A recorded game as the game uploads it and the service plays it again: what decides the game and every input
// by frame, in a compact, versioned binary form (deflated), carried in the upload as base64url text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace replay {

inline constexpr uint8_t kFormat = 1;
// The rules a recording was played under; a game whose rules change makes recordings of the old ones unplayable.
inline constexpr uint32_t kRulesVersion = 1;
inline constexpr uint32_t kMaxFrames = 4u * 60 * 60 * 60;  // four hours at 60 frames a second
inline constexpr size_t kMaxPacked = 48 * 1024;            // the binary form, deflated
inline constexpr size_t kMaxField = (kMaxPacked + 2) / 3 * 4;
inline constexpr size_t kMaxInputs = 200000;

enum class Kind : uint8_t { press, move, release, key_down, key_up, wheel, pause, resume };

struct Input {
  uint32_t frame = 0;  // counted from the playing field's first frame
  Kind kind = Kind::press;
  int32_t x2 = 0, y2 = 0;  // touches, in half view pixels
  uint32_t key = 0;        // the game's key number
  int32_t steps = 0;       // wheel
};

struct Replay {
  uint32_t rules = kRulesVersion;
  uint64_t seed = 0;
  uint32_t mode = 0, target = 0, games_played = 0;
  uint32_t platform = 0;  // the game's platform number
  uint32_t display_w = 0, display_h = 0, device_class = 0;
  uint32_t handheld = 0;  // 1: a browser on a phone or tablet, fitted as one
  uint32_t view_w2 = 0, view_h2 = 0;  // the view the game was fitted to, in half pixels
  uint32_t frames = 0;                // from the first frame to the one after which the game was over
  std::vector<Input> inputs;
};

// The binary form (deflated), or empty when the replay breaks a limit above.
std::string encode(const Replay& r);
// Empty when `data` is a well-formed replay within the limits (filled into `out`), else why it is not.
std::string decode(std::string_view data, Replay& out);

// The upload's text form: base64url without padding. decode_field is strict: any other character, a length no
// encoder makes, or leftover bits refuse the text.
std::string encode_field(std::string_view bytes);
bool decode_field(std::string_view text, std::string& bytes);

}  // namespace replay
