// Recorded games played again by the service's player: each gives the result it was recorded with, and a game
// changed by one input or one field of what decides it does not.
#include <gtest/gtest.h>

#include <algorithm>

#include "protocol/replay_play.h"
#include "tests/replay/recorded_games.h"

namespace {

using tx_replay::GamePlan;
using tx_replay::PlayedGame;

// Modes: 0 arcade, 1 time attack, 3 classic (zen has no end to record).
const GamePlan kGames[] = {
    {"classic", 3, 11, 3, 25, 3000},
    {"arcade_power_ups_lost_round", 0, 11, 5, 20, 9000, -1, -1, true},
    {"time_attack", 1, 12, 7, 18, 2500},
    {"classic_paused_and_backgrounded", 3, 14, 9, 25, 2500, 700, 1500},
    {"arcade_paused_by_key", 0, 12, 19, 24, 3000, 900, -1, true, true},
    {"classic_hints_after_five_games", 3, 10, 11, 30, 2000, -1, -1, false, false, 8},
    {"arcade_landscape_phone", 0, 11, 13, 22, 4000, -1, -1, true, false, 0, 1920, 1080, "android"},
    // Fitted as a phone: played without the fitting, its touches would land elsewhere.
    {"classic_phone_browser", 3, 11, 15, 22, 3000, -1, -1, false, false, 0, 1080, 2340, "web", true},
};

class RecordedGames : public ::testing::TestWithParam<GamePlan> {};

TEST_P(RecordedGames, PlayedAgainGiveTheirResult) {
  const PlayedGame g = tx_replay::play_game(GetParam());
  ASSERT_TRUE(g.record.finished && g.record.game_over)
      << "the plan's game did not end: finished " << g.record.finished << ", frames " << g.record.frames
      << ", score " << g.score << ", rounds " << g.rounds;
  ASSERT_FALSE(g.packed.empty());
  EXPECT_GT(g.score, 0);
  // What the plan was made to show did happen in the game recorded.
  const GamePlan& plan = GetParam();
  if (plan.power_ups) EXPECT_GT(g.power_ups_used, 0);
  if (plan.pause_at >= 0) EXPECT_GT(g.pauses, 0);
  if (plan.pause_by_key)
    EXPECT_TRUE(std::any_of(g.replay.inputs.begin(), g.replay.inputs.end(), [](const replay::Input& in) {
      return in.kind == replay::Kind::key_down && in.key == uint32_t(eng::Key::P);
    }));
  if (plan.background_at >= 0)
    EXPECT_TRUE(std::any_of(g.replay.inputs.begin(), g.replay.inputs.end(),
                            [](const replay::Input& in) { return in.kind == replay::Kind::pause; }));
  if (plan.mode == 0) EXPECT_GT(g.lives_lost, 1) << "an arcade game ends after a lost round";
  replay::Replay back;
  ASSERT_EQ(replay::decode(g.packed, back), "");
  replay::Player player;
  const replay::Outcome o = player.play(back);
  EXPECT_EQ(o.refusal, "");
  EXPECT_EQ(o.score, g.score);
  EXPECT_EQ(o.extra, g.extra);
  EXPECT_EQ(o.table, g.table);
  EXPECT_EQ(o.frames, g.record.frames);
  // The same player again, its world started afresh, gives the same game.
  EXPECT_EQ(player.play(back).score, g.score);
}

INSTANTIATE_TEST_SUITE_P(Table, RecordedGames, ::testing::ValuesIn(kGames),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// One game, changed in one place at a time: each change must give another game than the one claimed.
class ChangedReplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { game_ = new PlayedGame(tx_replay::play_game({"changed", 3, 11, 21, 25, 2500})); }
  static void TearDownTestSuite() { delete game_; }
  static PlayedGame* game_;
  // True when the player refuses the replay or gives another result than the recorded one.
  static bool differs(const replay::Replay& r) {
    replay::Player p;
    const replay::Outcome o = p.play(r);
    return !o.refusal.empty() || o.score != game_->score || o.extra != game_->extra;
  }
};
PlayedGame* ChangedReplay::game_ = nullptr;

TEST_F(ChangedReplay, OneChangeGivesAnotherGame) {
  ASSERT_TRUE(game_->record.game_over);
  const replay::Replay& base = game_->replay;
  ASSERT_FALSE(differs(base));
  const auto press = std::find_if(base.inputs.begin(), base.inputs.end(), [&](const replay::Input& in) {
    return in.kind == replay::Kind::press && in.frame > base.frames / 3;
  });
  ASSERT_NE(press, base.inputs.end());
  const size_t at = size_t(press - base.inputs.begin());
  struct Change {
    const char* what;
    void (*apply)(replay::Replay&, size_t);
  };
  const Change changes[] = {
      {"a tap a token to the right", [](replay::Replay& r, size_t i) { r.inputs[i].x2 += 220, r.inputs[i + 1].x2 += 220; }},
      {"a tap dropped", [](replay::Replay& r, size_t i) { r.inputs.erase(r.inputs.begin() + long(i), r.inputs.begin() + long(i) + 2); }},
      {"another seed", [](replay::Replay& r, size_t) { r.seed += 1; }},
      {"another target", [](replay::Replay& r, size_t) { r.target += 1; }},
      {"another mode", [](replay::Replay& r, size_t) { r.mode = 0; }},
      {"a frame more", [](replay::Replay& r, size_t) { r.frames += 1; }},
      {"a frame less", [](replay::Replay& r, size_t) { r.frames -= 1; }},
      {"fitted to another view", [](replay::Replay& r, size_t) { r.view_w2 += 2; }},
      {"another platform", [](replay::Replay& r, size_t) { r.platform = 1; }},
  };
  for (const Change& c : changes) {
    replay::Replay r = base;
    c.apply(r, at);
    EXPECT_TRUE(differs(r)) << c.what;
  }
}

}  // namespace
