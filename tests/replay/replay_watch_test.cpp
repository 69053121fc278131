// Watching a stored result's recorded game in the game (--replay ID): fetched from a real service and played back
// on the drawn game to the recorded result, with nothing of it kept or sent; a replay that cannot be played leaves
// a working game and says why.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/display.h"
#include "base/messages.h"
#include "base/service_options.h"
#include "engine/render/gfx.h"
#include "puzzle/game_controller.h"
#include "scores/end_page.h"
#include "scores/leaderboard.h"
#include "scores/replay_watch.h"
#include "screens/menu_play.h"
#include "services/screenshot.h"
#include "tests/replay/recorded_games.h"
#include "tests/server/server_process.h"
#include "tests/support/game_harness.h"
#include "screens/share_button.h"

namespace {

constexpr const char* kKey = "tollix-dev-check-key";

template <class F>
bool run_until(tx_test::GameHarness& h, F done, int frames) {
  for (int i = 0; i < frames && !done(); ++i) h.rt->frame({}, true);
  return done();
}

// The pictures a player would see, for a look (TOLLIX_WATCH_SHOTS=DIR).
void shot(tx_test::GameHarness& h, const char* name) {
  if (const char* dir = std::getenv("TOLLIX_WATCH_SHOTS"))
    h.rt->gfx.save_screen(std::string(dir) + "/" + name + ".png", 0, 0, int(h.w().view.w), int(h.w().view.h));
}

bool on_main_page(tx_test::GameHarness& h) {
  return h.w().scene_name().rfind("rm_menu", 0) == 0 && h.g().current_menu == 0 && h.g().active == 1 &&
         h.w().first<tx::mb_play>() != nullptr;
}

eng::Options watching(const tollix_test::ServerProcess& server, const std::string& id) {
  eng::Options o;
  o.extra[tx::kLeaderboardUrlOption] = "http://127.0.0.1:" + std::to_string(server.port());
  o.extra[tx::kReplayOption] = id;
  o.extra[tx::kReplayNameOption] = "Ada";
  o.http_wait = true;
  o.http_timeout = 5;
  return o;
}

// Games stored verified by a service that takes no other, watched on a computer: one with a pause, power-ups and
// lost rounds; one played in a phone's browser, whose taller view the watcher's is held to while it plays.
class ReplayWatch : public ::testing::TestWithParam<tx_replay::GamePlan> {};

TEST_P(ReplayWatch, PlaysAStoredGameBackToItsResultAndKeepsNothing) {
  const tx_replay::PlayedGame game = tx_replay::play_game(GetParam());
  ASSERT_TRUE(game.record.game_over);
  ASSERT_TRUE(GetParam().pause_at < 0 || game.pauses > 0);
  ASSERT_TRUE(!GetParam().power_ups || game.power_ups_used > 0);
  tollix_test::ServerProcess server({"--rate-limit", "0", "--require-replay"});
  ASSERT_TRUE(server.start()) << server.log();
  auto up = server.client()->Post("/tollix/savescores.php?",
                                  tx::upload_body(kKey, "Ada", double(game.score), double(game.extra),
                                                  double(game.table), replay::encode_field(game.packed)),
                                  "application/x-www-form-urlencoded");
  ASSERT_TRUE(up && up->status == 200) << server.log();
  std::string out;
  ASSERT_EQ(tollix_test::run_server_command({"list", "--db", server.db(), "--table", std::to_string(game.table)}, out), 0);
  const std::vector<std::string> ids = tollix_test::listing_ids(out);
  ASSERT_EQ(ids.size(), 1u) << out;

  // The watcher's own choices, which the replay must leave as they were: another mode and target value.
  tx_test::GameHarness h(watching(server, ids[0]));
  h.start();
  ASSERT_TRUE(run_until(h, [&] { return on_main_page(h); }, 900));
  const double own_mode = h.puzzle().game_mode, own_target = h.puzzle().value_to_reach;
  ASSERT_NE(own_mode, double(game.replay.mode));
  const std::string settings_before = h.settings_text();
  const eng::View own_view = h.w().view;

  tx::replay_watch* r = h.w().first<tx::replay_watch>();
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(run_until(h, [&] { return r->phase == tx::replay_watch::kPlaying; }, 300)) << r->reason;
  EXPECT_EQ(tx::find_game(h.w())->seed, game.replay.seed);
  EXPECT_EQ(std::lround(h.w().view.w * 2), long(game.replay.view_w2));
  EXPECT_EQ(std::lround(h.w().view.h * 2), long(game.replay.view_h2));
  // Every frame in real time, drawn; the player's own touches reach nothing while it plays.
  bool shown = false;
  for (uint32_t f = 0; f < game.replay.frames + 120 && r->phase == tx::replay_watch::kPlaying; ++f) {
    std::vector<eng::InputEvent> stray;
    if (f % 97 == 13) stray.push_back({eng::InputType::Press, 320, 480});
    if (f % 97 == 14) stray.push_back({eng::InputType::Release, 320, 480});
    h.rt->frame(stray, true);
    if (!shown && r->taps > 3) {
      shot(h, GetParam().handheld ? "watch-phone-playing" : "watch-playing");
      shown = true;
    }
  }
  ASSERT_EQ(r->phase, tx::replay_watch::kEnded) << r->reason << " frame " << r->frame << " of " << r->frames
                                                << " score " << h.puzzle().score << " of " << game.score << " lives "
                                                << h.puzzle().lives << " taps " << r->taps;
  EXPECT_EQ((long long)r->score, game.score);
  EXPECT_EQ((long long)h.puzzle().score, game.score);
  EXPECT_EQ(uint32_t(r->frame) + 1, game.replay.frames);
  EXPECT_EQ(tx::game_record(h.w()).inputs.size(), game.record.inputs.size()) << "the game saw the recorded inputs";

  ASSERT_TRUE(run_until(h, [&] { return h.w().first<tx::mb_nexttomain>() != nullptr && h.g().active == 1; }, 600));
  h.run(60);
  shot(h, "watch-end");
  const tx::congrats* page = h.w().first<tx::congrats>();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->title, tx::msg(h.w(), tx::Msg::replay));
  EXPECT_NE(page->text.find("Ada"), std::string::npos) << page->text;
  EXPECT_NE(page->text.find(std::to_string(game.score)), std::string::npos) << page->text;
  EXPECT_EQ(h.w().first<tx::textbox_name>(), nullptr) << "no name asked for a result nobody keeps";
  EXPECT_EQ(h.w().first<tx::mb_share>(), nullptr) << "someone else's result is not the watcher's to share";
  EXPECT_EQ(h.w().view.w, own_view.w);
  EXPECT_EQ(h.w().view.h, own_view.h);

  tx::mb_nexttomain* next = h.w().first<tx::mb_nexttomain>();
  h.tap(next->x, next->y);
  ASSERT_TRUE(run_until(h, [&] { return on_main_page(h); }, 600));
  h.run(120);
  EXPECT_EQ(h.w().first<tx::replay_watch>(), nullptr);
  EXPECT_EQ(h.puzzle().game_mode, own_mode);
  EXPECT_EQ(h.puzzle().value_to_reach, own_target);
  EXPECT_EQ(h.settings_text(), settings_before) << "no stats, no local table, no pending upload";
  EXPECT_EQ(server.log().find("savescores", server.log().find("savescores") + 1), std::string::npos)
      << "one upload, the original:\n" << server.log();

  // And the watcher's own game after it plays in the watcher's own mode and view.
  tx::mb_play* disc = h.w().first<tx::mb_play>();
  h.tap(disc->x, disc->y);
  ASSERT_TRUE(run_until(h, [&] { return tx::find_game(h.w()) != nullptr; }, 600));
  EXPECT_EQ(h.puzzle().game_mode, own_mode);
  EXPECT_EQ(h.w().view.h, own_view.h);
}

INSTANTIATE_TEST_SUITE_P(
    Games, ReplayWatch,
    ::testing::Values(
        tx_replay::GamePlan{"arcade_paused", 0, 11, 43, 20, 2200, /*pause_at=*/700, -1, /*power_ups=*/true},
        tx_replay::GamePlan{"phone_browser", 1, 11, 15, 22, 3000, -1, -1, false, false, 0, 1080, 2340, "web", true}),
    [](const ::testing::TestParamInfo<tx_replay::GamePlan>& i) { return std::string(i.param.name); });

// Each way a replay cannot be played: the player told why, the game as it was.
TEST(ReplayWatchRefused, AReplayThatCannotPlayLeavesAWorkingGame) {
  const tx_replay::PlayedGame game = tx_replay::play_game({"short", 1, 11, 47, 30, 600});
  replay::Replay other_rules = game.replay;
  other_rules.rules = replay::kRulesVersion + 1;
  struct Case {
    const char* what;
    const char* id;      // asked of the service; none stored there
    std::string bytes;   // else handed over as the service's answer
    tx::Msg said;
  };
  const Case cases[] = {
      {"no such result", "999", "", tx::Msg::replay_not_loaded},
      {"not a number", "1;drop", "", tx::Msg::replay_not_loaded},
      {"cut short", nullptr, game.packed.substr(0, game.packed.size() / 2), tx::Msg(int(tx::Msg::replay_not_loaded) + 1)},
      {"not a replay", nullptr, "<html>not found</html>", tx::Msg(int(tx::Msg::replay_not_loaded) + 1)},
      {"other rules", nullptr, replay::encode(other_rules), tx::Msg(int(tx::Msg::replay_not_loaded) + 2)},
  };
  tollix_test::ServerProcess server({"--rate-limit", "0"});
  ASSERT_TRUE(server.start()) << server.log();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tx_test::GameHarness h(watching(server, c.id ? c.id : "1"));
    h.start();
    auto watch = [&] { return h.w().first<tx::replay_watch>(); };
    ASSERT_NE(watch(), nullptr);
    if (!c.id) EXPECT_FALSE(watch()->load(c.bytes));
    ASSERT_TRUE(run_until(h, [&] { return watch() && watch()->phase == tx::replay_watch::kFailed; }, 120));
    EXPECT_EQ(watch()->failure, tx::msg(h.w(), c.said)) << watch()->reason;
    EXPECT_FALSE(watch()->reason.empty());
    ASSERT_TRUE(run_until(h, [&] { return on_main_page(h); }, 900));
    if (std::string(c.what) == "other rules") shot(h, "watch-failed");
    EXPECT_EQ(h.puzzle().game_mode, 3) << "the player's own mode";
    tx::mb_play* disc = h.w().first<tx::mb_play>();
    h.tap(disc->x, disc->y);
    ASSERT_TRUE(run_until(h, [&] { return tx::find_game(h.w()) != nullptr; }, 600)) << "the game plays";
    EXPECT_EQ(h.puzzle().game_mode, 3);
  }
}

// Esc while it plays, or a tap on its label: back to the main page at once, the player's own game as it was.
TEST(ReplayWatchLeft, EscOrATapOnTheLabelLeavesItMidGame) {
  const tx_replay::PlayedGame game = tx_replay::play_game({"left", 1, 11, 53, 25, 900});
  tollix_test::ServerProcess server({"--rate-limit", "0"});
  ASSERT_TRUE(server.start()) << server.log();
  auto up = server.client()->Post("/tollix/savescores.php?",
                                  tx::upload_body(kKey, "Bo", double(game.score), double(game.extra),
                                                  double(game.table), replay::encode_field(game.packed)),
                                  "application/x-www-form-urlencoded");
  ASSERT_TRUE(up && up->status == 200) << server.log();
  for (const bool by_key : {true, false}) {
    SCOPED_TRACE(by_key ? "Esc" : "a tap on the label");
    tx_test::GameHarness h(watching(server, "1"));
    h.start();
    ASSERT_TRUE(run_until(h, [&] { return on_main_page(h); }, 900));
    const double own_mode = h.puzzle().game_mode;
    const eng::View own_view = h.w().view;
    auto watch = [&] { return h.w().first<tx::replay_watch>(); };
    ASSERT_TRUE(run_until(h, [&] { return watch() && watch()->phase == tx::replay_watch::kPlaying && watch()->taps > 2; },
                          2000));
    if (by_key) h.key(eng::Key::Escape);
    else h.tap(h.w().view.w / 2, 120);
    EXPECT_EQ(watch(), nullptr);
    ASSERT_TRUE(run_until(h, [&] { return on_main_page(h); }, 600));
    EXPECT_EQ(h.puzzle().game_mode, own_mode);
    EXPECT_EQ(h.w().view.h, own_view.h);
    EXPECT_EQ(tx::find_game(h.w()), nullptr);
  }
}

}  // namespace
