// Sound operations: the two switches, the no-repeat path, one music track at a time, priorities and stopping.
#include <gtest/gtest.h>

#include "support/wav_file.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "kit/sound.h"
#include "base/assets.h"
#include "base/globals.h"
#include "tests/support/game_harness.h"

namespace {

// Runs the sound operations on an audio object fed with short WAV files, which the fixture writes
// to a temporary directory and registers under the game's asset numbers. Each test starts and
// stops sounds through the world, then checks the returned handles, the audio object's own view of
// what is playing, and the music handle kept in the globals. Time is moved on by ticking the audio
// in sixtieths of a second, so lengths can be counted in frames. The volumes in the globals act as
// the switches and are set before a sound is asked for.
constexpr double kFrame = 1.0 / 60;

using tx_test::write_wav;

// The sound operations need only the audio service and the globals: a world without a renderer.
class SoundOps : public ::testing::Test {
 protected:
  // The files must exist before they are registered, and the audio object is set up before the
  // world receives its address. The world is given pointers to audio_ and g_, which belong to the
  // fixture.
  void SetUp() override {
    dir_ = tx_test::make_temp_dir("sound");
    audio_.init(true);
    write_wav(dir_ + "/effect.wav", 0.25);  // 15 frames
    write_wav(dir_ + "/music.wav", 0.5);
    // The effects share one file, so what tells them apart in the checks is the asset number
    // alone.
    for (int n : {tx::sfx_click, tx::sfx_tick, tx::sfx_clear, tx::sfx_ping})
      audio_.register_sound(n, dir_ + "/effect.wav");
    for (int n : {tx::mus_game, tx::mus_menu}) audio_.register_sound(n, dir_ + "/music.wav");
    eng::Services s;
    s.audio = &audio_;
    world_ = std::make_unique<eng::World>(s);
    world_->state.put(&g_);
  }
  // Goes backwards through the set-up: the world goes first because it was given a pointer to the
  // audio object, and the files go last, after the audio has shut down.
  void TearDown() override {
    world_.reset();
    audio_.shutdown();
    std::filesystem::remove_all(dir_);
  }
  eng::World& w() { return *world_; }
  void tick(int frames = 1) {
    for (int i = 0; i < frames; ++i) audio_.tick(kFrame);
  }
  // Asks about each handle from 1 to 399 and counts those that belong to the asset. A handle of
  // 400 or more would be missed, so this suits tests that start few sounds.
  int instances_of(int asset) {
    int n = 0;
    for (int h = 1; h < 400; ++h) n += audio_.asset_of(h) == asset;
    return n;
  }

  std::string dir_;
  eng::Audio audio_;
  tx::Globals g_;
  std::unique_ptr<eng::World> world_;
};

struct VolumeCase {
  double vol_sfx, vol_mus;
  bool effects, music;
};

TEST_F(SoundOps, AVolumeCountsAsOnOnlyAboveAHalf) {
  // The last case pins the limit: 0.5 is still off and 0.51 is on. The cases with one volume at 0
  // show that effects and music are switched separately.
  const VolumeCase cases[] = {
      {0.7, 0.7, true, true}, {0, 0.7, false, true}, {0.7, 0, true, false}, {0.4, 0.4, false, false},
      {0.5, 0.51, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "sfx " << c.vol_sfx << " mus " << c.vol_mus);
    // Sounds from the previous case would otherwise still be playing, and the no-repeat and music
    // calls would then return -1 for that reason instead of the volume.
    audio_.stop_all();
    g_.vol_sfx = c.vol_sfx;
    g_.vol_mus = c.vol_mus;
    g_.music = -1;
    const int a = tx::play_sfx(w(), tx::sfx_click);
    const int b = tx::play_sfx_nr(w(), tx::sfx_tick);
    const int m = tx::play_mus(w(), tx::mus_menu);
    if (c.effects) {
      EXPECT_GT(a, 0);
      EXPECT_GT(b, 0);
      EXPECT_DOUBLE_EQ(audio_.gain(a), c.vol_sfx);
    } else {
      EXPECT_EQ(a, -1);
      EXPECT_EQ(b, -1);
      EXPECT_FALSE(audio_.asset_playing(tx::sfx_click));
      EXPECT_FALSE(audio_.asset_playing(tx::sfx_tick));
    }
    if (c.music) {
      EXPECT_GT(m, 0);
      EXPECT_EQ(g_.music, m);
      EXPECT_DOUBLE_EQ(audio_.gain(m), c.vol_mus);
    } else {
      EXPECT_EQ(m, -1);
      EXPECT_EQ(g_.music, -1);
      EXPECT_FALSE(audio_.asset_playing(tx::mus_menu));
    }
  }
}

TEST_F(SoundOps, PlainEffectsOverlapButTheNoRepeatPathPlaysBackToBack) {
  const int a = tx::play_sfx(w(), tx::sfx_click);
  const int b = tx::play_sfx(w(), tx::sfx_click);
  EXPECT_NE(a, b);
  EXPECT_TRUE(audio_.handle_playing(a));
  EXPECT_TRUE(audio_.handle_playing(b));

  // Asked for every frame for two seconds: never two at once, and a new one as soon as the last one ends.
  int starts = 0;
  // The first request starts a sound at frame 0. Fifteen ticks use up its quarter second, so the
  // next starts at frame 15, and so on up to frame 105, which makes 8.
  for (int f = 0; f < 120; ++f) {
    if (tx::play_sfx_nr(w(), tx::sfx_tick) > 0) ++starts;
    // Counted after the request and before the tick, so the frame in which one sound follows
    // another must also show exactly one.
    ASSERT_EQ(instances_of(tx::sfx_tick), 1) << "frame " << f;
    tick();
  }
  EXPECT_EQ(starts, 8);  // 120 frames / 15 frames each
}

TEST_F(SoundOps, MusicAlreadyPlayingIsLeftAloneAndAnotherReplacesIt) {
  const int menu = tx::play_mus(w(), tx::mus_menu);
  ASSERT_GT(menu, 0);
  tick(100);  // looping: still there well past its length
  EXPECT_TRUE(audio_.handle_playing(menu));
  // The result is -1 here although music is playing, so a caller that needs the current handle has
  // to read it from the globals.
  EXPECT_EQ(tx::play_mus(w(), tx::mus_menu), -1);
  EXPECT_EQ(g_.music, menu);
  EXPECT_EQ(instances_of(tx::mus_menu), 1);

  const int game = tx::play_mus(w(), tx::mus_game);
  ASSERT_GT(game, 0);
  EXPECT_FALSE(audio_.handle_playing(menu));
  EXPECT_EQ(g_.music, game);
  EXPECT_EQ(audio_.playing_count(), 1);
}

TEST_F(SoundOps, MusicSwitchOffAndOnStartsTheMenuMusicAfresh) {
  const int first = tx::play_mus(w(), tx::mus_menu);
  tick(10);
  g_.vol_mus = 0;
  // The volume is already 0 at this point, so stopping must work with the switch off. The last
  // argument says that the number is a handle and not an asset.
  tx::stop_sound(w(), int(g_.music), true);
  EXPECT_FALSE(audio_.asset_playing(tx::mus_menu));
  g_.vol_mus = 0.7;
  const int again = tx::play_mus(w(), tx::mus_menu);
  EXPECT_GT(again, first);  // a new instance, from its beginning
  EXPECT_DOUBLE_EQ(audio_.gain(again), 0.7);
  EXPECT_EQ(g_.music, again);
}

TEST_F(SoundOps, StopSoundByHandleOrByAssetAndNothingWhenSilent) {
  const int a = tx::play_sfx(w(), tx::sfx_click);
  const int b = tx::play_sfx(w(), tx::sfx_click);
  const int c = tx::play_sfx(w(), tx::sfx_clear);
  tx::stop_sound(w(), a, true);
  EXPECT_FALSE(audio_.handle_playing(a));
  EXPECT_TRUE(audio_.handle_playing(b));
  // Without the last argument the number is an asset. The first click has already been stopped by
  // its handle, so this ends the second and leaves the other effect playing.
  tx::stop_sound(w(), tx::sfx_click);
  EXPECT_FALSE(audio_.handle_playing(b));
  EXPECT_TRUE(audio_.handle_playing(c));
  tx::stop_sound(w(), tx::sfx_ping);  // not playing: nothing happens
  tx::stop_sound(w(), 9999, true);
  EXPECT_TRUE(audio_.handle_playing(c));
}

TEST_F(SoundOps, EffectsTakeAVoiceFromTheMusicNotFromEachOther) {
  const int first_effect = tx::play_sfx(w(), tx::sfx_click);
  // With the first effect this makes 31 voices. The music takes the last one, and the next effect
  // can then start only by pushing a sound out.
  for (int i = 0; i < 30; ++i) tx::play_sfx(w(), tx::sfx_click);
  const int m = tx::play_mus(w(), tx::mus_menu);  // the 32nd voice
  ASSERT_GT(m, 0);
  ASSERT_GT(tx::play_sfx(w(), tx::sfx_clear), 0);
  EXPECT_FALSE(audio_.handle_playing(m));  // the lower priority gave way
  EXPECT_TRUE(audio_.handle_playing(first_effect));
  EXPECT_EQ(tx::play_mus(w(), tx::mus_game), -1);  // every voice holds an effect
  // The earlier track had stored its handle here, so after it lost its voice and the new one was
  // refused, no stale handle may remain.
  EXPECT_EQ(g_.music, -1);
}

}  // namespace
