// Fuzz target: a recorded game as the service receives it: the decoder, the text form, and the game's own player
// on whatever decodes, which must refuse or finish, never crash or run on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/replay.h"
#include "protocol/replay_play.h"

namespace {
// Past this a replay costs the fuzzer more time than it finds; the cap itself is the decoder's.
constexpr uint32_t kMaxPlayedFrames = 30000;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string back;
  if (replay::decode_field(bytes, back) && replay::encode_field(back) != bytes) __builtin_trap();

  replay::Replay r;
  if (!replay::decode(bytes, r).empty()) return 0;
  // What decodes encodes again to a replay that decodes the same.
  replay::Replay again;
  const std::string packed = replay::encode(r);
  if (packed.empty() || !replay::decode(packed, again).empty() || again.inputs.size() != r.inputs.size() ||
      again.frames != r.frames || again.seed != r.seed)
    __builtin_trap();
  if (r.frames > kMaxPlayedFrames) return 0;
  static replay::Player player;
  const replay::Outcome o = player.play(r);
  if (o.refusal.empty() && (o.frames != r.frames || o.score < 0)) __builtin_trap();
  return 0;
}
