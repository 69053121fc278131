// The replay's binary form: a three-byte head ("TR", format), then deflated varints: the header, the inputs as
// frame gaps, and touches as steps from the last touch, which keeps a long game's taps a byte or two each.
#include "replay.h"

#include <zlib.h>

namespace replay {

namespace {

// encode() checks the limits, writes header and inputs into one body and deflates it behind the
// plain three-byte head; decode() inflates that body under a ceiling and reads it back through
// Reader. Both must go through the fields in the same order, and both keep a running frame and
// touch position that start at 0, since the body holds only differences. encode_field() and
// decode_field() are a separate layer that carries the finished bytes as text.
constexpr char kMagic0 = 'T', kMagic1 = 'R';
constexpr size_t kMaxBody = 2u << 20;  // inflated; a real game needs a small part of it
constexpr uint32_t kMaxDisplay = 20000, kMaxKey = 255;
constexpr int32_t kMaxPosition2 = 80000;

// Seven bits a byte, lowest first, with the high bit set while more follow: 300 becomes AC 02, and
// 0 is still one byte.
void put(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(char(uint8_t(v) | 0x80));
    v >>= 7;
  }
  out.push_back(char(v));
}
// Folds the sign into the lowest bit, so 0, -1, 1, -2 become 0, 1, 2, 3 and steps from -64 to 63
// fit one byte. A plain cast would make each negative step ten bytes long.
void put_signed(std::string& out, int64_t v) { put(out, (uint64_t(v) << 1) ^ uint64_t(v >> 63)); }

// Walks over bytes it does not own. bad stays set once a read fails, and failed reads give 0, so a
// caller can read several values and test bad once, before using them.
struct Reader {
  std::string_view in;
  size_t at = 0;
  bool bad = false;
  uint64_t get() {
    uint64_t v = 0;
    // Ten bytes at most, which covers 64 bits; a number that runs on past that, or past the end of
    // the input, is bad.
    for (int shift = 0; shift < 64; shift += 7) {
      if (at >= in.size()) break;
      const uint8_t b = uint8_t(in[at++]);
      v |= uint64_t(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
    bad = true;
    return 0;
  }
  int64_t get_signed() {
    const uint64_t z = get();
    return int64_t(z >> 1) ^ -int64_t(z & 1);
  }
  // A value above max is refused rather than clamped: it sets bad and reads as 0.
  uint32_t get32(uint32_t max) {
    const uint64_t v = get();
    if (v > max) bad = true;
    return uint32_t(v > max ? 0 : v);
  }
};

bool touch(Kind k) { return k == Kind::press || k == Kind::move || k == Kind::release; }

}  // namespace

std::string encode(const Replay& r) {
  if (r.frames > kMaxFrames || r.inputs.size() > kMaxInputs) return {};
  std::string body;
  // decode() reads these by position alone, so a field added or moved here must change there too,
  // along with kFormat.
  for (uint64_t v : {uint64_t(r.rules), r.seed, uint64_t(r.mode), uint64_t(r.target), uint64_t(r.games_played),
                     uint64_t(r.platform), uint64_t(r.display_w), uint64_t(r.display_h), uint64_t(r.device_class), uint64_t(r.handheld),
                     uint64_t(r.view_w2), uint64_t(r.view_h2), uint64_t(r.frames), uint64_t(r.inputs.size())})
    put(body, v);
  uint32_t frame = 0;
  int32_t x2 = 0, y2 = 0;
  for (const Input& in : r.inputs) {
    // Inputs must come in frame order, or the unsigned gap below would wrap. Several may share a
    // frame: frames 10, 10, 25 are stored as 10, 0, 15.
    if (in.frame < frame || in.frame >= r.frames) return {};
    put(body, in.frame - frame);
    frame = in.frame;
    body.push_back(char(in.kind));
    if (touch(in.kind)) {
      // Widened first, as the difference of two 32-bit positions may not fit 32 bits.
      put_signed(body, int64_t(in.x2) - x2);
      put_signed(body, int64_t(in.y2) - y2);
      x2 = in.x2;
      y2 = in.y2;
    } else if (in.kind == Kind::key_down || in.kind == Kind::key_up) {
      put(body, in.key);
    } else if (in.kind == Kind::wheel) {
      put_signed(body, in.steps);
    }
  }
  // Room for the worst case; compress2() then puts the real length into packed_size, and the
  // string is cut to it.
  uLongf packed_size = compressBound(uLong(body.size()));
  std::string out(3 + packed_size, '\0');
  out[0] = kMagic0;
  out[1] = kMagic1;
  out[2] = char(kFormat);
  if (compress2(reinterpret_cast<Bytef*>(&out[3]), &packed_size, reinterpret_cast<const Bytef*>(body.data()),
                uLong(body.size()), Z_BEST_COMPRESSION) != Z_OK)
    return {};
  out.resize(3 + packed_size);
  if (out.size() > kMaxPacked) return {};
  return out;
}

std::string decode(std::string_view data, Replay& out) {
  if (data.size() < 3) return "replay truncated";
  if (data.size() > kMaxPacked) return "replay too large";
  if (data[0] != kMagic0 || data[1] != kMagic1) return "not a replay";
  if (uint8_t(data[2]) != kFormat) return "replay format " + std::to_string(uint8_t(data[2])) + " not known";
  // Inflated in steps with a ceiling: a small bomb must not grow into memory.
  std::string body;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return "replay cannot be unpacked";
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + 3));
  z.avail_in = uInt(data.size() - 3);
  int rc = Z_OK;
  char chunk[16384];
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    body.append(chunk, sizeof chunk - z.avail_out);
    // Ends the loop through its own condition, so body passes the ceiling by less than one chunk
    // and inflateEnd() is still reached.
    if (body.size() > kMaxBody) rc = Z_MEM_ERROR;
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  // The stream must have ended, which includes zlib's own checksum test, and nothing may follow it
  // in the data.
  const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  if (body.size() > kMaxBody) return "replay too large unpacked";
  if (!whole) return "replay truncated or damaged";

  Reader rd{body};
  Replay r;
  r.rules = rd.get32(0xffffffffu);
  r.seed = rd.get();
  r.mode = rd.get32(255);
  r.target = rd.get32(1000);
  r.games_played = rd.get32(0xffffffffu);
  r.platform = rd.get32(15);
  r.display_w = rd.get32(kMaxDisplay);
  r.display_h = rd.get32(kMaxDisplay);
  r.device_class = rd.get32(255);
  r.handheld = rd.get32(1);
  r.view_w2 = rd.get32(2 * kMaxDisplay);
  r.view_h2 = rd.get32(2 * kMaxDisplay);
  // Read at full width, so that too large a value gets its own message below instead of counting
  // as a damaged header.
  const uint64_t frames = rd.get();
  const uint64_t count = rd.get();
  if (rd.bad) return "replay header damaged";
  if (r.rules != kRulesVersion) return "replay of rules " + std::to_string(r.rules) + ", not " + std::to_string(kRulesVersion);
  if (frames > kMaxFrames) return "replay longer than four hours";
  r.frames = uint32_t(frames);
  // Each input takes two bytes at least, so the count cannot claim more than the body holds.
  if (count > kMaxInputs || count > body.size() / 2) return "replay has more inputs than it holds";
  r.inputs.reserve(size_t(count));
  uint64_t frame = 0;
  int64_t x2 = 0, y2 = 0;
  for (uint64_t i = 0; i < count; ++i) {
    Input in;
    frame += rd.get();
    if (rd.bad) return "replay input damaged";
    if (frame >= r.frames) return "replay input past the end";
    in.frame = uint32_t(frame);
    // The kind is a raw byte taken past Reader, so the end of the body has to be tested here.
    if (rd.at >= body.size()) return "replay truncated";
    const uint8_t kind = uint8_t(body[rd.at++]);
    // Relies on resume being the last Kind; a kind added after it would be refused until this
    // bound moves.
    if (kind > uint8_t(Kind::resume)) return "replay input of unknown kind";
    in.kind = Kind(kind);
    if (touch(in.kind)) {
      x2 += rd.get_signed();
      y2 += rd.get_signed();
      if (x2 < -kMaxPosition2 || x2 > kMaxPosition2 || y2 < -kMaxPosition2 || y2 > kMaxPosition2)
        return "replay touch off the view";
      in.x2 = int32_t(x2);
      in.y2 = int32_t(y2);
    } else if (in.kind == Kind::key_down || in.kind == Kind::key_up) {
      in.key = rd.get32(kMaxKey);
    } else if (in.kind == Kind::wheel) {
      const int64_t s = rd.get_signed();
      if (s < -1000 || s > 1000) return "replay wheel step out of range";
      in.steps = int32_t(s);
    }
    if (rd.bad) return "replay input damaged";
    r.inputs.push_back(in);
  }
  if (rd.at != body.size()) return "replay has bytes after its inputs";
  // Filled only now, so a refused replay leaves the caller's object as it was.
  out = std::move(r);
  return {};
}

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
// The inverse of kAlphabet, with -1 for a character outside it; the two must change together.
int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}
}  // namespace

// Three bytes become four characters. A single byte 4D gives "TQ": its first six bits are 19, and
// the last two, padded with zeros, are 16. Old bits pushed off the top of acc have already been
// written.
std::string encode_field(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  uint32_t acc = 0;
  int bits = 0;
  for (char c : bytes) {
    acc = (acc << 8) | uint8_t(c);
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out.push_back(kAlphabet[(acc >> bits) & 63]);
    }
  }
  if (bits > 0) out.push_back(kAlphabet[(acc << (6 - bits)) & 63]);
  return out;
}

bool decode_field(std::string_view text, std::string& bytes) {
  // One character left over after groups of four holds six bits, too few for a byte.
  if (text.size() % 4 == 1 || text.size() > kMaxField) return false;
  bytes.clear();
  bytes.reserve(text.size() * 3 / 4);
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    const int v = sextet(c);
    // bytes may already hold part of the result here, so it means something only when the call
    // returns true.
    if (v < 0) return false;
    acc = (acc << 6) | uint32_t(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(char((acc >> bits) & 0xff));
    }
  }
  // The bits left over must be zero, so each byte string has one text only.
  return (acc & ((1u << bits) - 1)) == 0;
}

}  // namespace replay
