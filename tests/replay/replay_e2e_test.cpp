// End to end: a game played as a player plays it, from the menu's play disc to the end page's arrow, against a
// real service that takes only results it has played itself.
#include <gtest/gtest.h>

#include "puzzle/game_controller.h"
#include "scores/end_page.h"
#include "scores/game_replay.h"
#include "scores/hiscores.h"
#include "screens/menu_play.h"
#include "tests/replay/recorded_games.h"
#include "tests/replay/verified_game.h"

namespace {

int log_count(tx_test::GameHarness& h, const std::string& needle) {
  int n = 0;
  for (const auto& l : h.w().log().recent()) n += l.find(needle) != std::string::npos;
  return n;
}

using ReplayEndToEnd = tx_replay::VerifiedGame;

TEST_F(ReplayEndToEnd, AGamePlayedThroughTheMenusLandsVerified) {
  tx_test::GameHarness& h = *this->h;
  ASSERT_TRUE(run_until([&] { return h.scores().connected == 1 && h.w().first<tx::mb_play>(); }, 600));
  tx::mb_play* disc = h.w().first<tx::mb_play>();
  h.rt->tap(disc->x, disc->y, true);
  ASSERT_TRUE(run_until([&] { return tx::find_game(h.w()) != nullptr; }, 600));

  // In the mode the wheel shows at a first start.
  tx_replay::PlanPlayer player({"e2e", 3, 11, 41, 18, 2500}, *h.rt);
  std::vector<eng::InputEvent> input;
  for (int i = 0; i < 60 * 60 * 60 && !tx::game_record(h.w()).finished; ++i) {
    input.clear();
    player.next(input);
    h.rt->frame(input, false);
  }
  const tx::GameRecord record = tx::game_record(h.w());
  ASSERT_TRUE(record.game_over);
  const long long score = (long long)h.puzzle().score;
  ASSERT_GT(score, 0);

  ASSERT_TRUE(run_until([&] { return h.w().first<tx::mb_nexttomain>() != nullptr && h.g().active == 1; }, 600));
  h.run(60, true);  // the page settles as a player sees it before pressing on
  tx::mb_nexttomain* next = h.w().first<tx::mb_nexttomain>();
  h.rt->tap(next->x, next->y, true);
  ASSERT_TRUE(run_until([&] { return log_count(h, "Score succesfully uploaded") == 1; }, 1200))
      << server.log() << game_log();
  EXPECT_EQ(log_count(h, "Score refused"), 0);
  EXPECT_NE(server.log().find("score=" + std::to_string(score)), std::string::npos) << server.log();

  std::string out;
  ASSERT_EQ(tollix_test::run_server_command({"list", "--db", server.db(), "--table", std::to_string(int(tx::get_table_number(record.mode)))}, out), 0);
  const std::vector<std::string> ids = tollix_test::listing_ids(out);
  ASSERT_EQ(ids.size(), 1u) << out << server.log();
  auto res = server.client()->Get("/tollix/replay/" + ids[0]);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << "stored with its recorded game, so verified";
  EXPECT_EQ(res->body, replay::encode(tx::replay_of(record)));
}

}  // namespace
