// The same answers on the wire whichever store a node runs on.
#include <gtest/gtest.h>

#include "pg_cluster.h"
#include "server_process.h"

namespace {

using namespace tollix_test;

class BothStoresHttp : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "sqlite") return;  // ServerProcess makes a database file of its own
    PgCluster& pg = PgCluster::shared();
    ASSERT_TRUE(pg.ok()) << pg.error();
    db_ = pg.fresh_database();
    ASSERT_FALSE(db_.empty()) << pg.error();
  }
  std::string db_;
};

TEST_P(BothStoresHttp, UploadsFetchesAndRefusalsAnswerAlike) {
  ServerProcess server({"--rate-limit", "0"}, db_);
  ASSERT_TRUE(server.start()) << server.log();
  auto client = server.client();
  const char* const form = "application/x-www-form-urlencoded";
  EXPECT_EQ(client->Get("/tollix/getscores.php?tb=2")->body, "|");

  // 105 results, two of them tied: the answer keeps 100, best first, ties in arrival order.
  for (int i = 0; i < 105; ++i) {
    const std::string name = i == 50 ? "tie%20first" : i == 51 ? "tie%20second" : "p" + std::to_string(i);
    const long long score = i == 51 ? 1500 : 1000 + 10 * i;
    auto res = client->Post("/tollix/savescores.php?", upload_body(name, score, i, 2), form);
    ASSERT_TRUE(res && res->status == 200 && res->body == "0") << i;
  }
  const std::vector<Row> rows = parse_rows(client->Get("/tollix/getscores.php?tb=2")->body);
  ASSERT_EQ(rows.size(), 100u);
  EXPECT_EQ(rows[0].name, "p104");
  EXPECT_EQ(rows[0].score, "2040");
  EXPECT_EQ(rows[0].extra, "104");
  EXPECT_EQ(rows[53].name, "tie first");
  EXPECT_EQ(rows[54].name, "tie second");
  EXPECT_EQ(rows[99].name, "p5");

  auto wrong = client->Post("/tollix/savescores.php?", "name=x&score=5&ex=0&cs=1&tb=2", form);
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 403);
  EXPECT_EQ(wrong->body, "refused");

  // And the same after a restart, read back from the store.
  server.stop();
  ASSERT_TRUE(server.start()) << server.log();
  EXPECT_EQ(parse_rows(server.client()->Get("/tollix/getscores.php?tb=2")->body).size(), 100u);
  EXPECT_EQ(parse_rows(server.client()->Get("/tollix/getscores.php?tb=2")->body)[54].name, "tie second");
}

INSTANTIATE_TEST_SUITE_P(BothStores, BothStoresHttp, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
