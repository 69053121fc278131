// Sound without a device: voices last their files' lengths in ticks, loops last, priorities decide a full mixer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/audio/audio.h"

namespace fs = std::filesystem;
using eng::Audio;

namespace {

// One tick. The expected tick counts follow from it: 0.5 s is 30 ticks, 0.1 s is 6.
constexpr double kFrame = 1.0 / 60;
constexpr int kVoices = 32;  // the mixer's channel count

// Low byte first whatever the host's byte order, as RIFF wants it: 16 becomes 10 00 00 00.
void put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}
void put16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xff);
  s += static_cast<char>(v >> 8);
}

// PCM WAV of silence. `declared` overrides the data chunk's size field (streamed files write 0xFFFFFFFF there).
std::string wav(uint32_t rate, uint16_t channels, uint16_t bits, uint32_t frames, bool list_chunk = false,
                int64_t declared = -1) {
  // One frame holds a sample for each channel, so 4410 frames of 16-bit stereo are 4410 * 2 * 2 =
  // 17640 bytes.
  uint32_t data_bytes = frames * channels * (bits / 8);
  std::string chunks;
  chunks += "fmt ";
  put32(chunks, 16);
  put16(chunks, 1);
  put16(chunks, channels);
  put32(chunks, rate);
  put32(chunks, rate * channels * (bits / 8));
  put16(chunks, static_cast<uint16_t>(channels * (bits / 8)));
  put16(chunks, bits);
  if (list_chunk) {  // odd-sized, so the reader must skip its pad byte
    chunks += "LIST";
    put32(chunks, 5);
    // The explicit length of 6 keeps the NUL in the string; it is the pad byte, which the size
    // field of 5 leaves out.
    chunks += std::string("INFOx\0", 6);
  }
  chunks += "data";
  // `declared` is 64 bits wide so that -1 can mean "use the true size" while 0xFFFFFFFF stays a
  // value a caller can ask for.
  put32(chunks, declared >= 0 ? static_cast<uint32_t>(declared) : data_bytes);
  // 8-bit PCM is unsigned, so its silence is the midpoint 0x80; 16-bit samples are signed and rest
  // at 0.
  chunks += std::string(data_bytes, bits == 8 ? '\x80' : '\0');
  std::string out = "RIFF";
  // The RIFF size counts the four bytes of "WAVE" and the chunks, but not the eight bytes of
  // "RIFF" and the size itself.
  put32(out, static_cast<uint32_t>(4 + chunks.size()));
  return out + "WAVE" + chunks;
}

// One Ogg page: its granule position (the samples decoded by its end; all ones on a page that ends no packet) and
// its body in one segment. The checksum is left 0: the length is read from the headers alone.
std::string ogg_page(uint64_t granule, const std::string& body) {
  std::string page = std::string("OggS\0\0", 6);
  put32(page, static_cast<uint32_t>(granule));
  put32(page, static_cast<uint32_t>(granule >> 32));
  put32(page, 1);  // stream serial
  put32(page, 0);  // page number
  put32(page, 0);  // checksum
  page += static_cast<char>(1);
  page += static_cast<char>(body.size());
  return page + body;
}

// Ogg Vorbis headers of a sound of `samples` at `rate`, then pages of (silent) audio, the last one `trailing`.
std::string ogg(uint32_t rate, uint64_t samples, bool trailing_page_without_end = false) {
  std::string id = std::string("\x01vorbis\0\0\0\0\x01", 12);
  put32(id, rate);
  id += std::string(15, '\0');
  std::string out = ogg_page(0, id) + ogg_page(0, std::string(40, 'c')) + ogg_page(samples / 2, "OggS audio") +
                    ogg_page(samples, std::string(30, '\0'));
  if (trailing_page_without_end) out += ogg_page(~uint64_t{0}, std::string(20, '\0'));
  return out;
}

enum Asset {
  kHalfSecond = 1, kTenth = 2, kStreamed = 3, kMissing = 4, kGarbage = 5, kOggHalf = 6, kOggTrailing = 7,
  kOggNoRate = 8, kUnregistered = 99
};

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tollix-audio-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    write("half.wav", wav(8000, 1, 8, 4000));               // 4000 bytes at 8000 bytes/s
    write("tenth.wav", wav(44100, 2, 16, 4410, true));      // 17640 bytes at 176400 bytes/s
    write("streamed.wav", wav(8000, 1, 8, 800, false, 0xFFFFFFFF));
    write("garbage.wav", "this is not a sound at all");
    write("half.ogg", ogg(44100, 22050));
    write("trailing.ogg", ogg(8000, 800, true));
    write("no-rate.ogg", ogg(0, 800));
    ASSERT_TRUE(audio_.init(true));
    audio_.register_sound(kHalfSecond, dir_ + "/half.wav");
    audio_.register_sound(kTenth, dir_ + "/tenth.wav");
    audio_.register_sound(kStreamed, dir_ + "/streamed.wav");
    audio_.register_sound(kMissing, dir_ + "/missing.wav");
    audio_.register_sound(kGarbage, dir_ + "/garbage.wav");
    audio_.register_sound(kOggHalf, dir_ + "/half.ogg");
    audio_.register_sound(kOggTrailing, dir_ + "/trailing.ogg");
    audio_.register_sound(kOggNoRate, dir_ + "/no-rate.ogg");
  }
  void TearDown() override {
    audio_.shutdown();
    fs::remove_all(dir_);
  }
  void write(const std::string& name, const std::string& data) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << data;
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) audio_.tick(kFrame);
  }

  std::string dir_;
  Audio audio_;
};

TEST_F(AudioTest, AOneShotPlaysForItsFilesLengthInTicks) {
  struct Case {
    Asset asset;
    double seconds;
    int ticks;  // the tick after which it is silent
  } cases[] = {{kHalfSecond, 0.5, 30}, {kTenth, 0.1, 6},   {kStreamed, 0.1, 6},    {kMissing, 0, 1},
               {kGarbage, 0, 1},      {kOggHalf, 0.5, 30}, {kOggTrailing, 0.1, 6}, {kOggNoRate, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asset);
    EXPECT_DOUBLE_EQ(audio_.length(c.asset), c.seconds);
    int h = audio_.play(c.asset, 10, false);
    ASSERT_GT(h, 0) << "a sound that cannot be heard still gets a handle";
    for (int i = 1; i < c.ticks; ++i) {
      audio_.tick(kFrame);
      ASSERT_TRUE(audio_.handle_playing(h)) << "ended early, after tick " << i;
    }
    EXPECT_TRUE(audio_.asset_playing(c.asset));
    audio_.tick(kFrame);
    EXPECT_FALSE(audio_.handle_playing(h));
    EXPECT_FALSE(audio_.asset_playing(c.asset));
    EXPECT_EQ(audio_.asset_of(h), -1);
  }
  EXPECT_EQ(audio_.length(kUnregistered), 0);
  EXPECT_EQ(audio_.play(kUnregistered, 10, false), -1);
}

TEST_F(AudioTest, HandlesStartAtOneAndAreNeverReused) {
  int first = audio_.play(kTenth, 10, false);
  int second = audio_.play(kTenth, 10, false);
  // One voice is stopped by hand and the other runs out (0.1 s is 6 of the 10 ticks), so neither
  // way of ending may free a number for the third.
  audio_.stop_handle(first);
  ticks(10);  // second ends
  int third = audio_.play(kTenth, 10, false);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(third, 3);
  EXPECT_EQ(audio_.asset_of(third), kTenth);
  EXPECT_FALSE(audio_.handle_playing(first));
  // 0 lies below the first handle and -1 is what a refused play() returns; callers may ask about
  // either.
  EXPECT_FALSE(audio_.handle_playing(0));
  EXPECT_FALSE(audio_.handle_playing(-1));
}

TEST_F(AudioTest, ALoopPlaysUntilStopped) {
  int music = audio_.play(kTenth, 5, true);
  int silent = audio_.play(kMissing, 5, true);
  // 36000 ticks are 600 s, or 6000 times the length of the looped file.
  ticks(60 * 60 * 10);  // ten minutes
  EXPECT_TRUE(audio_.handle_playing(music));
  EXPECT_TRUE(audio_.handle_playing(silent)) << "a loop whose file is missing still counts as playing";
  audio_.stop_handle(music);
  EXPECT_FALSE(audio_.handle_playing(music));
  EXPECT_TRUE(audio_.handle_playing(silent));
  audio_.stop_all();
  EXPECT_EQ(audio_.playing_count(), 0);
}

TEST_F(AudioTest, StopByAssetStopsEveryInstanceOfItOnly) {
  int a1 = audio_.play(kHalfSecond, 10, false);
  int a2 = audio_.play(kHalfSecond, 10, false);
  int b = audio_.play(kTenth, 10, true);
  EXPECT_EQ(audio_.playing_count(), 3);
  audio_.stop_asset(kHalfSecond);
  EXPECT_FALSE(audio_.handle_playing(a1));
  EXPECT_FALSE(audio_.handle_playing(a2));
  EXPECT_TRUE(audio_.handle_playing(b));
  audio_.stop_asset(kHalfSecond);  // nothing left of it: no effect
  // Neither a handle that has already ended nor one never given out may disturb the loop still
  // playing.
  audio_.stop_handle(a1);
  audio_.stop_handle(12345);
  EXPECT_EQ(audio_.playing_count(), 1);
}

TEST_F(AudioTest, GainIsKeptPerVoiceWithinZeroToOne) {
  int h = audio_.play(kHalfSecond, 10, false);
  EXPECT_EQ(audio_.gain(h), 1);
  // Pairs of the gain set and the gain read back: 2.0 is cut to 1 and -1.0 raised to 0. The first
  // entry names its type so that the others can be bare braces.
  for (auto [set, got] : {std::pair{0.7, 0.7}, {0.0, 0.0}, {2.0, 1.0}, {-1.0, 0.0}}) {
    audio_.set_gain(h, set);
    EXPECT_EQ(audio_.gain(h), got) << set;
  }
  audio_.stop_handle(h);
  // -1 lies outside the 0 to 1 range, so it cannot be mistaken for the gain of a live voice.
  EXPECT_EQ(audio_.gain(h), -1);
  audio_.set_gain(h, 0.5);  // a stopped handle: no effect, no crash
}

class FullMixer : public AudioTest {
 protected:
  // Fills every voice: `high` of priority 10 first, the rest of priority 5, all looping so none ends.
  std::vector<int> fill(int high) {
    std::vector<int> h;
    // Handles are stored in order of starting, so a lower index means an older voice; the tests
    // below rely on it to name the victim.
    for (int i = 0; i < kVoices; ++i) h.push_back(audio_.play(kTenth, i < high ? 10 : 5, true));
    EXPECT_EQ(audio_.playing_count(), kVoices);
    return h;
  }
};

TEST_F(FullMixer, AnEffectTakesTheVoiceOfTheOldestLowerSound) {
  // h[0] to h[9] have priority 10 and h[10] to h[31] priority 5, so h[10] is the oldest of the
  // lower group though not the oldest of all.
  std::vector<int> h = fill(10);
  int effect = audio_.play(kHalfSecond, 10, false);
  ASSERT_GT(effect, 0);
  EXPECT_FALSE(audio_.handle_playing(h[10])) << "the oldest of the lowest priority goes";
  for (int i = 0; i < kVoices; ++i) {
    if (i != 10) {
      EXPECT_TRUE(audio_.handle_playing(h[i])) << i;
    }
  }
  EXPECT_EQ(audio_.playing_count(), kVoices);
}

TEST_F(FullMixer, EqualPriorityTakesTheOldestAndLowerPriorityIsRefused) {
  std::vector<int> h = fill(kVoices);
  // With all 32 voices at priority 10, a sound of priority 5 is turned away and nobody loses a
  // voice.
  EXPECT_EQ(audio_.play(kHalfSecond, 5, false), -1);
  for (int v : h) EXPECT_TRUE(audio_.handle_playing(v));
  int effect = audio_.play(kHalfSecond, 10, false);
  EXPECT_GT(effect, h.back());
  EXPECT_FALSE(audio_.handle_playing(h[0]));
  EXPECT_TRUE(audio_.handle_playing(h[1]));
}

// The device opens on a thread of its own; true once the mixer has it.
bool wait_for_device(Audio& audio) {
  // At most 500 rounds of 10 ms, about 5 s. Each round also ticks, so a short one-shot started
  // before the wait could run out here; a loop does not.
  for (int i = 0; i < 500 && !audio.device_open(); ++i) {
    audio.tick(kFrame);
    ::usleep(10000);
  }
  return audio.device_open();
}

TEST_F(AudioTest, TheMixerPathPlaysAndStops) {
  Audio device;
  device.init(false);
  if (!wait_for_device(device)) GTEST_SKIP() << "no audio device, not even SDL's dummy one";
  device.register_sound(kHalfSecond, dir_ + "/half.wav");
  device.register_sound(kMissing, dir_ + "/missing.wav");
  int h = device.play(kHalfSecond, 10, true);
  // Handles are counted per Audio object, so this one starts again at 1 whatever the fixture's
  // audio_ has given out.
  ASSERT_EQ(h, 1);
  device.set_gain(h, 0.7);
  device.tick(kFrame);
  EXPECT_TRUE(device.handle_playing(h));
  EXPECT_EQ(device.gain(h), 0.7);
  int missing = device.play(kMissing, 10, false);
  EXPECT_EQ(missing, 2);
  device.tick(kFrame);
  // A missing file ends after one tick with a device too, as it does without one.
  EXPECT_FALSE(device.handle_playing(missing));
  device.stop_asset(kHalfSecond);
  EXPECT_FALSE(device.handle_playing(h));
  device.shutdown();
}

TEST(AudioDevice, OpensOnItsOwnThreadAndThenSoundsWhatIsAlreadyPlaying) {
  // Has to be set before init(), since SDL reads the variable when it opens its audio.
  setenv("SDL_AUDIODRIVER", "dummy", 1);  // SDL's stand-in device: a real mixer without a sound card
  char tmpl[] = "/tmp/tollix-audio-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string file = std::string(tmpl) + "/loop.wav";
  std::ofstream(file, std::ios::binary) << wav(44100, 2, 16, 44100);
  Audio audio;
  ASSERT_TRUE(audio.init(false));
  audio.register_sound(1, file);
  const int loop = audio.play(1, 5, true);  // asked for before the device can be open
  ASSERT_GT(loop, 0);
  // Set while the voice may have no channel yet; the value must still be there once the device is
  // open.
  audio.set_gain(loop, 0.5);
  EXPECT_TRUE(wait_for_device(audio));
  EXPECT_TRUE(audio.handle_playing(loop));
  EXPECT_DOUBLE_EQ(audio.gain(loop), 0.5);
  const int shot = audio.play(1, 10, false);
  EXPECT_TRUE(audio.handle_playing(shot));
  audio.shutdown();
  EXPECT_FALSE(audio.device_open());
  // The tests of one program share its environment, so the setting is taken back.
  unsetenv("SDL_AUDIODRIVER");
  fs::remove_all(tmpl);
}

}  // namespace
