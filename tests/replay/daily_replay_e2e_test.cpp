// End to end: today's daily deal played from the main page's button to the end page, against a real service that
// takes only results it has played itself: the daily upload carries its recorded game.
#include <gtest/gtest.h>

#include "protocol/utc_day.h"
#include "puzzle/game_controller.h"
#include "protocol/replay_play.h"
#include "replay_check.h"
#include "scores/daily.h"
#include "scores/daily_upload.h"
#include "scores/end_page.h"
#include "scores/game_replay.h"
#include "screens/daily_buttons.h"
#include "tests/replay/recorded_games.h"
#include "tests/replay/verified_game.h"

namespace {

using DailyReplayEndToEnd = tx_replay::VerifiedGame;

TEST_F(DailyReplayEndToEnd, TheDailyDealLandsVerifiedInItsTable) {
  tx_test::GameHarness& h = *this->h;
  ASSERT_TRUE(
      run_until([&] { return h.scores().connected == 1 && h.w().first<tx::mb_daily>() && h.g().active == 1; }, 600));
  tx::mb_daily* b = h.w().first<tx::mb_daily>();
  h.rt->tap(b->x, b->y, true);
  ASSERT_TRUE(run_until([&] { return tx::find_game(h.w()) != nullptr; }, 600));
  const int64_t deal = tx::today_deal(h.w());
  EXPECT_EQ(tx::find_game(h.w())->seed, daily_game_seed(deal));

  tx_replay::PlanPlayer player({"daily", 3, 11, 43, 18, 2500}, *h.rt);
  std::vector<eng::InputEvent> input;
  for (int i = 0; i < 60 * 60 * 60 && !tx::game_record(h.w()).finished; ++i) {
    input.clear();
    player.next(input);
    h.rt->frame(input, false);
  }
  ASSERT_TRUE(tx::game_record(h.w()).game_over);
  const tx::GameRecord record = tx::game_record(h.w());
  EXPECT_EQ(h.scores().daily_deal, double(deal)) << "still the daily game at its end";
  const long long score = (long long)h.puzzle().score;
  ASSERT_TRUE(run_until([&] { return h.w().first<tx::mb_nexttomain>() != nullptr && h.g().active == 1; }, 600));
  h.run(60, true);
  EXPECT_EQ(h.scores().daily_deal, double(deal)) << "on the end page";
  tx::mb_nexttomain* next = h.w().first<tx::mb_nexttomain>();
  h.rt->tap(next->x, next->y, true);
  ASSERT_TRUE(run_until([&] { return tx::deal_played(h.w(), deal); }, 600));
  ASSERT_TRUE(run_until([&] { return h.w().count<tx::daily_uploader>() == 0; }, 1200)) << server.log();
  EXPECT_TRUE(tx::pending_daily(h.w()).empty());
  EXPECT_EQ(tx::daily_replay(h.w(), deal), "") << "the kept game goes with its result";
  const std::string table = server.client()->Get("/tollix/getscores.php?tb=3&deal=" + std::to_string(deal))->body;
  EXPECT_NE(table.find("|" + std::to_string(score) + "|"), std::string::npos) << table << server.log();
  // Stored with its recorded game (a fresh database's first result), so verified.
  auto res = server.client()->Get("/tollix/replay/1");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << server.log();
  EXPECT_EQ(res->body, replay::encode(tx::replay_of(record)));
  EXPECT_NE(server.log().find("table=3"), std::string::npos) << server.log() << game_log();
}

// A recorded classic game on a seed of its own is not the daily deal, whatever deal the upload names.
TEST(DailyReplayCheck, AGameOnAnotherSeedIsNotTheDailyDeal) {
  const tx_replay::PlayedGame g = tx_replay::play_game({"not the deal", 3, 11, 21, 22, 2000});
  ASSERT_TRUE(g.record.game_over);
  tollix_server::Upload u;
  u.table = 3;
  u.deal = 20270104;
  u.score = g.score;
  u.extra = g.extra;
  u.replay = g.packed;
  replay::Player player;
  const tollix_server::ReplayVerdict v = tollix_server::check_replay(player, u);
  EXPECT_FALSE(v.verified);
  EXPECT_EQ(v.reason, "the replay is not the daily deal of 20270104");
  u.table = 0;
  EXPECT_TRUE(tollix_server::check_replay(player, u).verified) << "the same game in classic's table";
}

}  // namespace
