// Fuzz target: a recorded game as the service receives it: the decoder, the text form, and the game's own player
// on whatever decodes, which must refuse or finish, never crash or run on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/replay.h"
#include "protocol/replay_play.h"

#include <zlib.h>

namespace {
// Past this a replay costs the fuzzer more time than it finds; the cap itself is the decoder's.
constexpr uint32_t kMaxPlayedFrames = 30000;

// The input taken as the body inside the deflate, so mutations reach the header and the inputs themselves.
std::string packed_body(std::string_view body) {
  uLongf size = compressBound(uLong(body.size()));
  std::string out(3 + size, '\0');
  out[0] = 'T';
  out[1] = 'R';
  out[2] = char(replay::kFormat);
  if (compress2(reinterpret_cast<Bytef*>(&out[3]), &size, reinterpret_cast<const Bytef*>(body.data()),
                uLong(body.size()), 1) != Z_OK)
    return {};
  out.resize(3 + size);
  return out;
}

void play_if_whole(std::string_view bytes) {
  replay::Replay r;
  if (!replay::decode(bytes, r).empty()) return;
  // What decodes encodes again to a replay that decodes the same.
  replay::Replay again;
  const std::string packed = replay::encode(r);
  if (packed.empty() || !replay::decode(packed, again).empty() || again.inputs.size() != r.inputs.size() ||
      again.frames != r.frames || again.seed != r.seed)
    __builtin_trap();
  if (r.frames > kMaxPlayedFrames) return;
  static replay::Player player;
  const replay::Outcome o = player.play(r);
  if (o.refusal.empty() && (o.frames != r.frames || o.score < 0)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string back;
  if (replay::decode_field(bytes, back) && replay::encode_field(back) != bytes) __builtin_trap();
  play_if_whole(bytes);
  if (size < 4096) play_if_whole(packed_body(bytes));
  return 0;
}
