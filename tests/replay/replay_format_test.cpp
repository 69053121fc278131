// The replay's binary and text forms: a long game stays small and comes back whole; hostile bytes are refused
// with a reason, never a crash.
#include <gtest/gtest.h>

#include <chrono>

#include "protocol/replay.h"
#include "protocol/replay_play.h"
#include "tests/replay/recorded_games.h"

namespace {

// A valid replay for the tests to send round or to break. It holds the awkward values: two inputs
// in one frame, a negative position, negative wheel steps, and an input at 599, the last frame of
// 600.
replay::Replay small_replay() {
  replay::Replay r;
  r.seed = 0x0123456789abcdefull;
  r.mode = 3;
  r.target = 11;
  r.display_w = 1920;
  r.display_h = 1080;
  r.view_w2 = 1280;
  r.view_h2 = 1920;
  r.frames = 600;
  r.inputs = {{10, replay::Kind::press, 201, 401},  {10, replay::Kind::release, 201, 401},
              {20, replay::Kind::key_down, 0, 0, 9}, {20, replay::Kind::key_up, 0, 0, 9},
              {30, replay::Kind::pause},             {90, replay::Kind::resume},
              {95, replay::Kind::wheel, 0, 0, 0, -3}, {599, replay::Kind::move, -7, 3}};
  return r;
}

// Compares field by field; a field added to the replay is tested by the round trip only once it is
// added here. The sizes are compared first, so the loop can index both lists.
bool same(const replay::Replay& a, const replay::Replay& b) {
  if (a.seed != b.seed || a.mode != b.mode || a.target != b.target || a.frames != b.frames ||
      a.view_w2 != b.view_w2 || a.view_h2 != b.view_h2 || a.inputs.size() != b.inputs.size())
    return false;
  for (size_t i = 0; i < a.inputs.size(); ++i) {
    const replay::Input &x = a.inputs[i], &y = b.inputs[i];
    if (x.frame != y.frame || x.kind != y.kind || x.x2 != y.x2 || x.y2 != y.y2 || x.key != y.key || x.steps != y.steps)
      return false;
  }
  return true;
}

// Goes through both layers, bytes and then text, and back. Of the bad texts, "AB" carries 12 bits
// for one byte, and B sets one of the four left over; "A" has 6 bits, too few for a byte.
TEST(ReplayForm, RoundTripsThroughBytesAndText) {
  const replay::Replay r = small_replay();
  const std::string packed = replay::encode(r);
  ASSERT_FALSE(packed.empty());
  const std::string field = replay::encode_field(packed);
  // Only characters that need no escaping in a form body, so the field can be put into an upload
  // as it is.
  EXPECT_EQ(field.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);
  std::string bytes;
  ASSERT_TRUE(replay::decode_field(field, bytes));
  EXPECT_EQ(bytes, packed);
  replay::Replay back;
  // decode answers with the reason for refusing, and an empty string means success.
  ASSERT_EQ(replay::decode(bytes, back), "");
  EXPECT_TRUE(same(r, back));
  // Text no encoder makes: padding, the other alphabet, a stray bit, a dangling character.
  for (const std::string bad : {field + "=", field + "+", std::string("AB"), std::string("A")})
    EXPECT_FALSE(replay::decode_field(bad, bytes)) << bad;
}

// A packed replay made from body bytes of our choosing, for inputs the encoder would never write.
std::string pack_raw(std::string body, uint8_t format = replay::kFormat);

// Each case breaks one rule and must be refused with exactly its own reason, so a case caught by
// an earlier check than the one it is meant for fails too.
TEST(ReplayForm, HostileInputIsRefusedWithAReason) {
  const std::string good = replay::encode(small_replay());
  replay::Replay r = small_replay();
  r.frames = 100;  // inputs at frames up to 599
  replay::Replay long_one = small_replay();
  // One frame over the limit, with its inputs still in range, so only the length can be at fault.
  long_one.frames = replay::kMaxFrames + 1;
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  // Byte 2 is the format, after the letters T and R.
  std::string other_format = good;
  other_format[2] = 9;
  // Bodies that contain zero bytes are given with their length, since a string built from the bare
  // literal would stop at the first zero: the 15 bytes of the other rules version would become 4.
  // pack_raw wraps them in a sound header and stream, so that decoding gets as far as the body.
  // The 8 MiB of zeros pack small enough to pass the limit on packed size and meet the one on
  // unpacked size.
  const Case cases[] = {
      {"empty", "", "replay truncated"},
      {"truncated", good.substr(0, good.size() - 3), "replay truncated or damaged"},
      {"not a replay", "GIF89a....", "not a replay"},
      {"another format", other_format, "replay format 9 not known"},
      {"oversized", std::string("TR\x01", 3) + std::string(replay::kMaxPacked, 'x'), "replay too large"},
      {"a deflate bomb", pack_raw(std::string(8u << 20, '\0')), "replay too large unpacked"},
      {"garbage after the stream", good + "zz", "replay truncated or damaged"},
      // rules 1, seed 5, mode 3, target 11, games 0, platform 0, display, class, view, 600 frames, 1 input at gap
      // 700 (past the end)
      {"inputs past the end", pack_raw(std::string("\x01\x05\x03\x0b\x00\x00\x64\x64\x00\x00\x64\x64\xd8\x04\x01\xbc\x05\x00\x00\x00", 20)),
       "replay input past the end"},
      {"frame order wrapped round", pack_raw(std::string("\x01\x05\x03\x0b\x00\x00\x64\x64\x00\x00\x64\x64\xd8\x04\x01\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01\x00\x00\x00", 28)),
       "replay input past the end"},
      {"more inputs than bytes", pack_raw(std::string("\x01\x05\x03\x0b\x00\x00\x64\x64\x00\x00\x64\x64\xd8\x04\xff\xff\x03", 17)),
       "replay has more inputs than it holds"},
      {"an input of no kind", pack_raw(std::string("\x01\x05\x03\x0b\x00\x00\x64\x64\x00\x00\x64\x64\xd8\x04\x01\x00\x09", 17)),
       "replay input of unknown kind"},
      {"another rules version", pack_raw(std::string("\x02\x05\x03\x0b\x00\x00\x64\x64\x00\x00\x64\x64\xd8\x04\x00", 15)),
       "replay of rules 2, not 1"},
      {"longer than four hours", pack_raw(std::string("\x01\x05\x03\x0b\x00\x00\x64\x64\x00\x00\x64\x64\x81\xd2\x35\x00", 16)),
       "replay longer than four hours"},
      {"bytes after the inputs", pack_raw(std::string("\x01\x05\x03\x0b\x00\x00\x64\x64\x00\x00\x64\x64\xd8\x04\x00\x00", 16)),
       "replay has bytes after its inputs"},
  };
  for (const Case& c : cases) {
    replay::Replay out;
    EXPECT_EQ(replay::decode(c.bytes, out), c.reason) << c.what;
  }
  // The encoder reports failure by an empty string: r claims 100 frames but has an input at 599.
  EXPECT_EQ(replay::encode(r), "") << "the encoder writes no input past the end";
  EXPECT_EQ(replay::encode(long_one), "");
}

// The player makes moves until frame 108000, which is 30 minutes at 60 frames a second, and then
// only presses panel buttons until the game is lost.
TEST(ReplayForm, AHalfHourGameStaysSmallAndPlaysBack) {
  const tx_replay::PlayedGame g = tx_replay::play_game({"half_hour", 1, 11, 17, 15, 108000});
  ASSERT_TRUE(g.record.game_over);
  EXPECT_GE(g.record.frames, 30u * 60 * 60) << "rounds " << g.rounds;
  EXPECT_LT(g.packed.size(), 16u * 1024) << g.replay.inputs.size() << " inputs";
  replay::Replay back;
  ASSERT_EQ(replay::decode(g.packed, back), "");
  replay::Player p;
  // Plays the decoded copy, not the replay in hand, so a loss in packing would show up as another
  // score.
  const replay::Outcome o = p.play(back);
  EXPECT_EQ(o.refusal, "");
  EXPECT_EQ(o.score, g.score);
  EXPECT_EQ(o.extra, g.extra);
  // The rounds were counted by the player while it watched the live game, independently of the
  // replay.
  EXPECT_EQ(o.round_scores.size(), size_t(g.rounds));
}

}  // namespace

#include <zlib.h>

namespace {
// The default format is given at the declaration above and may not be repeated here. The layout is
// T, R, the format byte, then the zlib stream from byte 3.
std::string pack_raw(std::string body, uint8_t format) {
  // The upper bound for this body, so the stream fits; compress2 then sets size to the length
  // really written.
  uLongf size = compressBound(uLong(body.size()));
  std::string out(3 + size, '\0');
  out[0] = 'T';
  out[1] = 'R';
  out[2] = char(format);
  compress2(reinterpret_cast<Bytef*>(&out[3]), &size, reinterpret_cast<const Bytef*>(body.data()), uLong(body.size()), 9);
  // Without this cut the unused end of the buffer would follow the stream, and decode refuses
  // bytes there.
  out.resize(3 + size);
  return out;
}
}  // namespace
