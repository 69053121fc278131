// The end page's rank and the daily deal's upload, with the game against the real service on loopback.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/render/gfx.h"

#include "base/service_options.h"
#include "scores/daily.h"
#include "scores/daily_upload.h"
#include "scores/end_page.h"
#include "scores/end_rank.h"
#include "scores/leaderboard.h"
#include "screens/menu.h"
#include "support/game_harness.h"
#include "support/service_process.h"

#ifdef TOLLIX_SERVER_BIN

namespace {

using tx_test::GameHarness;

eng::Options online(const std::string& url) {
  eng::Options o;
  o.extra[tx::kLeaderboardUrlOption] = url;
  o.http_wait = true;
  o.http_timeout = 5;
  o.scene = "rm_menu";
  return o;
}

// For a person to look at: the screen as a PNG in $TOLLIX_SHOT_DIR, when it is set.
void shot(GameHarness& h, const std::string& name) {
  const char* dir = std::getenv("TOLLIX_SHOT_DIR");
  if (dir == nullptr) return;
  eng::Gfx& g = h.w().gfx();
  EXPECT_TRUE(g.save_screen(std::string(dir) + "/" + name + ".png", 0, 0, g.view_width(), g.view_height()));
}

template <class F>
bool run_until(GameHarness& h, F done, int limit = 900) {
  for (int i = 0; i < limit; ++i) {
    if (done()) return true;
    h.run(1);
  }
  return done();
}

bool settled(GameHarness& h) {
  return h.scores().connected == 1 && h.w().count<tx::online_hs>() == 0 && h.w().count<tx::online_hs_retr>() == 0 &&
         h.w().count<tx::daily_uploader>() == 0;
}

// The end page of a finished game; the rank lines once every asked span has answered.
tx::end_rank* end_page(GameHarness& h, double score, bool daily) {
  if (daily) tx::start_daily_game(h.w());
  else h.puzzle().game_mode = 3;
  h.puzzle().score = score;
  h.puzzle().result_recorded = 0;
  h.g().current_menu = 5;
  tx::activate_menu(h.w(), 5);
  tx::end_rank* r = nullptr;
  run_until(h, [&] {
    r = h.w().first<tx::end_rank>();
    return r && r->request == std::array<int, 3>{-1, -1, -1};
  });
  return r;
}

void leave(GameHarness& h) {
  tx::mb_nexttomain* b = h.w().first<tx::mb_nexttomain>();
  ASSERT_NE(b, nullptr);
  h.tap(b->x, b->y);
  h.run(60);
}

TEST(DailyE2E, TheEndPageRanksTheResultAndTheDailyDealReachesItsTable) {
  tx_test::ServiceProcess s("daily");
  ASSERT_TRUE(s.ok());
  {
    GameHarness h(online(s.url()));
    h.start();
    ASSERT_TRUE(run_until(h, [&] { return settled(h); }));
    for (double score : {500, 400, 300, 200, 100}) {
      h.scores().name = "p" + std::to_string(int(score));
      h.puzzle().score = score;
      h.puzzle().game_mode = 3;
      h.puzzle().extra_data = 1;
      tx::upload_highscore(h.w());
      ASSERT_TRUE(run_until(h, [&] { return settled(h); }));
    }
    // 350 would be third of six, today, this week and all time alike.
    tx::end_rank* r = end_page(h, 350, false);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->line, (std::array<std::string, 3>{"\\#3 of 6 today", "\\#3 of 6 this week", "\\#3 of 6 all time"}));
    h.run(30);
    shot(h, "end_rank_portrait");
    h.key(eng::Key::Space);
    h.run(60);
    shot(h, "end_rank_landscape");
    h.key(eng::Key::Space);
    h.run(60);
    leave(h);
    h.scores().name = "First";
    end_page(h, 640, true);
    leave(h);
    ASSERT_TRUE(run_until(h, [&] { return settled(h); }));
    EXPECT_TRUE(tx::pending_daily(h.w()).empty()) << "the daily table took it";
  }
  // Another player's deal of the same day ranks against the first one's.
  GameHarness other(online(s.url()));
  other.start();
  ASSERT_TRUE(run_until(other, [&] { return settled(other); }));
  tx::end_rank* r = end_page(other, 200, true);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->line[0], "\\#2 of 2 in today's deal");  // "\\#" draws a "#"
  EXPECT_EQ(r->line[1], "");
  other.run(30);
  shot(other, "end_rank_daily");
}

// Offline the page asks nothing and shows no rank.
TEST(DailyE2E, NoRankOffline) {
  eng::Options o;
  o.offline = true;
  o.scene = "rm_menu";
  GameHarness h(o);
  h.start();
  h.run(200);
  h.puzzle().score = 100;
  h.g().current_menu = 5;
  tx::activate_menu(h.w(), 5);
  h.run(30);
  tx::end_rank* r = h.w().first<tx::end_rank>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->request, (std::array<int, 3>{-1, -1, -1}));
  EXPECT_EQ(r->line, (std::array<std::string, 3>{}));
}

}  // namespace

#endif
