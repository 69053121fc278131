// The daily deal in the headless game: the day's seed and deal, practice after the first game, the days played
// under a clock that jumps, and the statistics page after a table of games.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/gfx.h"
#include "kit/transitions.h"
#include "protocol/utc_day.h"
#include "puzzle/game_controller.h"
#include "puzzle/token.h"
#include "scores/daily.h"
#include "scores/daily_upload.h"
#include "scores/end_page.h"
#include "scores/play_stats.h"
#include "scores/stats_page.h"
#include "screens/daily_buttons.h"
#include "screens/menu.h"
#include "base/menu_pages.h"
#include "support/game_harness.h"
#include "puzzle/state.h"

namespace {

using tx_test::GameHarness;

int64_t noon(const char* date) {
  int64_t day = 0;
  EXPECT_TRUE(parse_iso_date(date, day)) << date;
  return day * 86400 + 12 * 3600;
}

// For a person to look at: the screen as a PNG in $TOLLIX_SHOT_DIR, when it is set.
void shot(GameHarness& h, const std::string& name) {
  const char* dir = std::getenv("TOLLIX_SHOT_DIR");
  if (dir == nullptr) return;
  eng::Gfx& g = h.w().gfx();
  EXPECT_TRUE(g.save_screen(std::string(dir) + "/" + name + ".png", 0, 0, g.view_width(), g.view_height()));
}

// A harness whose clock is a file the test rewrites.
struct Daily {
  explicit Daily(const std::string& storage = "", const std::string& lang = "en") : h(options(lang), storage) {}
  eng::Options options(const std::string& lang) {
    clock = tx_test::make_temp_dir("clock") + "/now";
    eng::Options o;
    o.lang = lang;
    o.offline = true;
    o.scene = "rm_menu";
    o.extra["clock-file"] = clock;
    return o;
  }
  void set_date(const char* date) { std::ofstream(clock) << noon(date) << "\n"; }
  void to_menu() {
    h.start();
    ASSERT_TRUE(h.run_until_scene("rm_menu"));
    h.run(120);
  }
  std::string clock;
  GameHarness h;
};

// The values of the first round's tokens by place: what a player sees dealt.
std::vector<int> first_deal(Daily& d, const char* date) {
  d.set_date(date);
  tx::mb_daily* b = d.h.w().first<tx::mb_daily>();
  EXPECT_NE(b, nullptr);
  if (!b) return {};
  d.h.tap(b->x, b->y);
  EXPECT_TRUE(d.h.run_until_scene("rm_playground"));
  d.h.run(60);
  std::vector<std::pair<int, int>> placed;
  d.h.w().each<tx::token>([&](tx::token* t) { placed.emplace_back(int(t->my_number), int(t->my_value)); });
  std::sort(placed.begin(), placed.end());
  std::vector<int> values;
  for (const auto& p : placed) values.push_back(p.second);
  const tx::game* g = d.h.w().first<tx::game>();
  EXPECT_NE(g, nullptr);
  if (g) EXPECT_EQ(g->seed, daily_game_seed(deal_id_of_day(noon(date) / 86400))) << date;
  EXPECT_EQ(d.h.puzzle().game_mode, 3) << "classic rules";
  return values;
}

TEST(DailyDeal, TheSameDealForADayOnAnyRunAndAnotherTheNextDay) {
  std::vector<int> first, again, next;
  {
    Daily d;
    d.to_menu();
    d.h.puzzle().game_mode = 1;  // the wheel on time attack: the deal is still classic
    first = first_deal(d, "2027-01-04");
  }
  {
    Daily d;
    d.to_menu();
    again = first_deal(d, "2027-01-04");
  }
  {
    Daily d;
    d.to_menu();
    next = first_deal(d, "2027-01-05");
  }
  ASSERT_GE(first.size(), 20u);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, next);
  // Written down from this build: any build (the browser's, the service's player) deals the same.
  std::string dealt;
  for (int v : first) dealt += std::to_string(v) + " ";
  EXPECT_EQ(dealt, "5 9 9 3 3 9 2 4 1 9 2 1 8 10 2 5 2 6 2 6 7 3 3 3 ");
}

// One finished game as the end page and its next button take it.
void finish(Daily& d, double mode, double score, double sums, bool daily) {
  tx::Globals& g = d.h.g();
  tx::puzzle::State& ps = d.h.puzzle();
  if (daily) tx::start_daily_game(d.h.w());
  else ps.game_mode = mode;
  ps.score = score;
  ps.sums_made = sums;
  ps.extra_data = sums;
  ps.result_recorded = 0;
  g.current_menu = 5;
  tx::activate_menu(d.h.w(), 5);
  d.h.run(6);
  tx::mb_nexttomain* b = d.h.w().first<tx::mb_nexttomain>();
  ASSERT_NE(b, nullptr);
  d.h.tap(b->x, b->y);
  d.h.run(40);
  for (int i = 0; i < 300 && d.h.g().active != 1; ++i) d.h.run(1);
}

TEST(DailyDeal, PracticeDaysPlayedUnderAJumpingClockAndTheStatisticsPage) {
  Daily d;
  d.to_menu();
  struct Game {
    const char* date;
    double mode;  // 3 classic, 0 arcade
    double score;
    double sums;
    bool daily;
    bool practice;  // what the end page said
  };
  const Game games[] = {
      {"2027-01-04", 3, 300, 12, true, false},
      {"2027-01-04", 3, 900, 30, true, true},   // the day's second deal: practice
      {"2027-01-05", 3, 400, 15, true, false},
      {"2027-01-03", 3, 200, 8, true, false},   // the device's date set back a day: its own day, not a merge
      {"2027-01-05", 3, 100, 2, true, true},    // forward again: the 5th was played already
      {"2027-01-06", 0, 1500, 40, false, false},
      {"2027-01-06", 3, 50, 1, false, false},
      {"2027-01-08", 3, 700, 25, true, false},  // a day missed: a new streak
  };
  for (const Game& game : games) {
    d.set_date(game.date);
    finish(d, game.mode, game.score, game.sums, game.daily);
    if (game.daily) {
      EXPECT_EQ(d.h.scores().daily_deal, 0) << game.date << ": the daily game is over";
      EXPECT_EQ(d.h.puzzle().game_mode, 3) << "the wheel's mode back";
    }
  }
  EXPECT_EQ(tx::played_deals(d.h.w()), (std::vector<int64_t>{20270103, 20270104, 20270105, 20270108}));
  const tx::Streak s = tx::streak_of(tx::played_deals(d.h.w()), 20270108);
  EXPECT_EQ(s.current, 1);
  EXPECT_EQ(s.longest, 3);
  // Four days queued for the daily table (offline), practice never.
  std::vector<int64_t> queued;
  for (const tx::DailyResult& r : tx::pending_daily(d.h.w())) queued.push_back(r.deal);
  EXPECT_EQ(queued, (std::vector<int64_t>{20270104, 20270105, 20270103, 20270108}));

  d.h.puzzle().game_mode = 3;
  d.h.g().current_menu = tx::kPageStats;
  tx::activate_menu(d.h.w(), tx::kPageStats);
  d.h.run(5);
  tx::stats_page* p = d.h.w().first<tx::stats_page>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->heading, "Classic");
  // Classic: seven games (six daily, practice included, and one from the wheel).
  EXPECT_EQ(p->values, (std::array<std::string, 6>{"7", "900", "379", "93", "1", "3"}));
  EXPECT_EQ(p->chart, (std::vector<double>{300, 900, 400, 200, 100, 50, 700}));
  p->turn(-3);  // classic, time attack, zen... back round to arcade
  EXPECT_EQ(p->heading, "Arcade");
  EXPECT_EQ(p->values, (std::array<std::string, 6>{"1", "1500", "1500", "40", "1", "3"}));
  // Turning the view rebuilds the page; the games are not counted again.
  d.h.key(eng::Key::Space);
  d.h.run(60);
  EXPECT_EQ(tx::load_mode_stats(d.h.w(), 3).games, 7);
  // The same player's page in every language, both ways up.
  d.h.keep = true;
  for (const char* lang : {"en", "es", "fr"}) {
    Daily again(d.h.dir, lang);
    again.h.keep = true;
    again.set_date("2027-01-08");
    again.to_menu();
    again.h.g().current_menu = tx::kPageStats;
    tx::activate_menu(again.h.w(), tx::kPageStats);
    again.h.run(30);
    shot(again.h, std::string("stats_") + lang + "_portrait");
    again.h.key(eng::Key::Space);
    again.h.run(60);
    shot(again.h, std::string("stats_") + lang + "_landscape");
    EXPECT_EQ(again.h.w().first<tx::stats_page>()->values[0], "7") << lang;
  }
  d.h.keep = false;
}

}  // namespace
