// The service verifying uploads by their recorded games, on a real tollix-server over each store.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include "protocol/replay.h"
#include "protocol/utc_day.h"
#include "scores/daily_upload.h"
#include "scores/leaderboard.h"
#include "tests/replay/recorded_games.h"
#include "tests/server/pg_cluster.h"
#include "tests/server/server_process.h"

namespace {

using namespace tollix_test;
using tx_replay::PlayedGame;

constexpr const char* kKey = "tollix-dev-check-key";
constexpr const char* kForm = "application/x-www-form-urlencoded";

// Two games on one seed (the same driver seed, another pace), and one on another.
struct Games {
  PlayedGame a = tx_replay::play_game({"a", 3, 11, 31, 25, 2500});
  PlayedGame same_seed = tx_replay::play_game({"b", 3, 11, 31, 19, 2000});
  PlayedGame other = tx_replay::play_game({"c", 0, 11, 33, 22, 3000});
};
const Games& games() {
  static const Games g;
  return g;
}

std::string body_of(const PlayedGame& g, const std::string& name, long long score, const std::string& packed) {
  return tx::upload_body(kKey, name, double(score), double(g.extra), double(g.table), replay::encode_field(packed));
}

class ReplayService : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    ASSERT_EQ(games().a.replay.seed, games().same_seed.replay.seed);
    ASSERT_NE(games().a.score, games().same_seed.score);
    if (GetParam() == "sqlite") return;
    PgCluster& pg = PgCluster::shared();
    ASSERT_TRUE(pg.ok()) << pg.error();
    db_ = pg.fresh_database();
    ASSERT_FALSE(db_.empty()) << pg.error();
  }
  int post(ServerProcess& s, const std::string& body, std::string* answer = nullptr) {
    auto res = s.client()->Post("/tollix/savescores.php?", body, kForm);
    if (!res) return -1;
    if (answer) *answer = res->body;
    return res->status;
  }
  std::string db_;
};

TEST_P(ReplayService, VerifiesRefusesAndStoresEachGameOnce) {
  const Games& g = games();
  ServerProcess server({"--rate-limit", "0", "--dev"}, db_);
  ASSERT_TRUE(server.start()) << server.log();
  const std::string db = db_.empty() ? server.db() : db_;

  std::string answer;
  ASSERT_EQ(post(server, body_of(g.a, "Ann", g.a.score, g.a.packed), &answer), 200) << server.log();
  EXPECT_EQ(answer, "0");
  // The same recorded game again, later and under another name: answered, not stored.
  EXPECT_EQ(post(server, body_of(g.a, "Ann", g.a.score, g.a.packed), &answer), 200);
  EXPECT_EQ(post(server, body_of(g.a, "Bob", g.a.score, g.a.packed), &answer), 200);
  EXPECT_EQ(answer, "0");

  struct Refused {
    const char* what;
    std::string body;
    const char* logged;
  };
  std::string moved = g.other.packed;
  {
    // The last tap, on the button that ends the game, moved off it.
    replay::Replay r = g.other.replay;
    for (size_t i = r.inputs.size(); i-- > 0;)
      if (r.inputs[i].kind == replay::Kind::press) {
        r.inputs[i].x2 += 400;
        if (i + 1 < r.inputs.size()) r.inputs[i + 1].x2 += 400;
        break;
      }
    moved = replay::encode(r);
  }
  const Refused refused[] = {
      {"a higher score than its game gave", body_of(g.other, "Cy", g.other.score + 10, g.other.packed),
       "replay refused: the replay scores"},
      {"one input changed", body_of(g.other, "Cy", g.other.score, moved), "replay refused"},
      {"another game on a seed already stored", body_of(g.same_seed, "Dee", g.same_seed.score, g.same_seed.packed),
       "another game on this seed is stored"},
      {"bytes that are no replay", tx::upload_body(kKey, "Eve", 10, 0, 0, "AAAAAAAA"), "replay refused: not a replay"},
  };
  for (const Refused& r : refused) {
    EXPECT_EQ(post(server, r.body), 403) << r.what;
    EXPECT_NE(server.log().find(r.logged), std::string::npos) << r.what;
  }
  // A check value made without the replay does not cover it.
  std::string unsigned_body = tx::upload_body(kKey, "Fay", double(g.other.score), double(g.other.extra),
                                              double(g.other.table)) +
                              "&rp=" + replay::encode_field(g.other.packed);
  EXPECT_EQ(post(server, unsigned_body), 403);
  // An old upload without one is still taken, as unverified.
  EXPECT_EQ(post(server, tx::upload_body(kKey, "Old", 7, 1, 0)), 200);

  std::string out, err;
  ASSERT_EQ(run_server_command({"list", "--db", db, "--table", std::to_string(g.a.table)}, out, &err), 0) << err;
  const std::vector<std::string> ids = listing_ids(out);
  ASSERT_FALSE(ids.empty()) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << "a heading, Ann's game once, the old upload:\n" << out;

  // Anyone may fetch the stored game; the operator can watch what it does.
  auto res = server.client()->Get("/tollix/replay/" + ids[0]);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, g.a.packed);
  EXPECT_EQ(server.client()->Get("/tollix/replay/" + ids.back())->status, 404);
  EXPECT_EQ(server.client()->Get("/tollix/replay/x1")->status, 404);
  ASSERT_EQ(run_server_command({"replay", "--db", db, "--id", ids[0]}, out, &err), 0) << err << out;
  EXPECT_NE(out.find("score " + std::to_string(g.a.score) + ","), std::string::npos) << out;
  EXPECT_NE(out.find("round 1: score"), std::string::npos) << out;

  // The players' page marks the verified result and has a view of only those.
  const std::string page = server.client()->Get("/tollix/")->body;
  EXPECT_NE(page.find("Ann<span class=\"verified\""), std::string::npos) << page;
  EXPECT_NE(page.find("Old</td>"), std::string::npos);
  const std::string verified_only = server.client()->Get("/tollix/?verified=1")->body;
  EXPECT_NE(verified_only.find("Ann<span class=\"verified\""), std::string::npos);
  EXPECT_EQ(verified_only.find(">Old<"), std::string::npos) << verified_only;

  const std::string metrics = server.client()->Get("/metrics")->body;
  // Ann's game three times and the second game on her seed played to their claims; three refused by their play.
  EXPECT_NE(metrics.find("tollix_replay_uploads_total{result=\"verified\"} 4"), std::string::npos) << metrics;
  EXPECT_NE(metrics.find("tollix_replay_uploads_total{result=\"refused\"} 3"), std::string::npos) << metrics;
  EXPECT_NE(metrics.find("tollix_replay_uploads_total{result=\"unverified\"} 1"), std::string::npos) << metrics;
}

TEST_P(ReplayService, RequireReplayRefusesUploadsWithoutOne) {
  const Games& g = games();
  ServerProcess server({"--rate-limit", "0", "--dev", "--require-replay"}, db_);
  ASSERT_TRUE(server.start()) << server.log();
  EXPECT_EQ(post(server, tx::upload_body(kKey, "Old", 7, 1, 0)), 403);
  EXPECT_NE(server.log().find("no recorded game, and one is required"), std::string::npos);
  EXPECT_EQ(post(server, body_of(g.other, "Gil", g.other.score, g.other.packed)), 200) << server.log();
  // The signing command signs such an upload as the game does.
  TempDir dir;
  const std::string field = replay::encode_field(g.other.packed);
  {
    std::FILE* f = std::fopen(dir.file("rp").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(field.c_str(), f);
    std::fclose(f);
  }
  std::string out;
  ASSERT_EQ(run_server_command({"check-value", "--name", "Gil", "--score", std::to_string(g.other.score), "--extra",
                                std::to_string(g.other.extra), "--table", std::to_string(g.other.table), "--replay",
                                dir.file("rp")},
                               out),
            0);
  EXPECT_NE(tx::upload_body(kKey, "Gil", double(g.other.score), double(g.other.extra), double(g.other.table), field)
                .find("&cs=" + out.substr(0, out.size() - 1) + "&"),
            std::string::npos);
}

// Every player of a day's deal plays the day's seed: each one's game is stored, each game once.
TEST_P(ReplayService, DailyGamesOnOneDealAreEachStoredOnce) {
  const int64_t deal = deal_id_of_day(utc_day_of(std::time(nullptr)));
  tx_replay::GamePlan plan_a{"daily a", 3, 11, 41, 25, 2500}, plan_b{"daily b", 3, 11, 43, 19, 2000};
  plan_a.game_seed = plan_b.game_seed = daily_game_seed(deal);
  const PlayedGame a = tx_replay::play_game(plan_a), b = tx_replay::play_game(plan_b);
  ASSERT_TRUE(a.record.game_over && b.record.game_over);
  ASSERT_EQ(a.replay.seed, daily_game_seed(deal));
  ASSERT_EQ(b.replay.seed, a.replay.seed);
  ASSERT_NE(a.packed, b.packed);
  const auto daily = [&](const PlayedGame& g, const std::string& name) {
    return tx::daily_upload_body(kKey, tx::DailyResult{deal, name, double(g.score), double(g.extra)},
                                 replay::encode_field(g.packed));
  };
  ServerProcess server({"--rate-limit", "0", "--dev", "--require-replay"}, db_);
  ASSERT_TRUE(server.start()) << server.log();
  std::string answer;
  EXPECT_EQ(post(server, daily(a, "Ann"), &answer), 200) << server.log();
  EXPECT_EQ(answer, "0");
  EXPECT_EQ(post(server, daily(b, "Bob"), &answer), 200) << server.log();
  EXPECT_EQ(answer, "0");
  // Ann's game again, and under another name: answered, not stored.
  for (const char* name : {"Ann", "Cy"}) {
    EXPECT_EQ(post(server, daily(a, name), &answer), 200) << name << server.log();
    EXPECT_EQ(answer, "0") << name;
  }
  // A game on the day's seed played by classic's table's rules is still one game: stored once, wherever sent.
  EXPECT_EQ(post(server, body_of(a, "Dee", a.score, a.packed), &answer), 200) << server.log();
  EXPECT_EQ(answer, "0");

  // A fresh database numbers its results from 1: the two games, each with its result, and nothing after them.
  EXPECT_EQ(server.client()->Get("/tollix/replay/1")->body, a.packed);
  EXPECT_EQ(server.client()->Get("/tollix/replay/2")->body, b.packed);
  EXPECT_EQ(server.client()->Get("/tollix/replay/3")->status, 404);
  const std::string table = server.client()->Get("/tollix/getscores.php?tb=3&deal=" + std::to_string(deal))->body;
  EXPECT_NE(table.find("Ann|" + std::to_string(a.score) + "|"), std::string::npos) << table;
  EXPECT_NE(table.find("Bob|" + std::to_string(b.score) + "|"), std::string::npos) << table;
  EXPECT_EQ(table.find("Cy|"), std::string::npos) << table;
}

INSTANTIATE_TEST_SUITE_P(BothStores, ReplayService, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
