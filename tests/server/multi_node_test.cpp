// Several service nodes on one PostgreSQL database: shared tables, no lost
// acknowledged result when a node dies or the database restarts.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <chrono>
#include <functional>
#include <thread>

#include "pg_cluster.h"
#include "server_process.h"
#include "upload_load.h"

namespace {

using namespace tollix_test;

// Runs nodes against a database made fresh for each test on one shared PostgreSQL cluster, and
// compares what clients were told with what is stored. Changes made elsewhere are awaited with
// table_shows; the load tests collect the names answered as stored and look them up through
// stored_names. That function returns an empty set when its query fails, so an unreachable
// database shows as missing names.
std::set<std::string> stored_names(const std::string& uri) {
  std::set<std::string> names;
  PGconn* conn = PQconnectdb(uri.c_str());
  PGresult* r = PQexec(conn, "SELECT name FROM results");
  for (int i = 0; PQresultStatus(r) == PGRES_TUPLES_OK && i < PQntuples(r); ++i)
    names.insert(PQgetvalue(r, i, 0));
  PQclear(r);
  PQfinish(conn);
  return names;
}

size_t missing_from(const std::set<std::string>& acknowledged, const std::set<std::string>& stored) {
  size_t missing = 0;
  // Counts one way only: a result stored just before the node died, its answer lost, is allowed
  // and not counted.
  for (const std::string& name : acknowledged) missing += stored.count(name) == 0;
  return missing;
}

// Polls a node's table until `want` says yes, for at most `limit`.
bool table_shows(const ServerProcess& node, int table, const std::function<bool(const std::string&)>& want,
                 std::chrono::milliseconds limit) {
  auto client = node.client();
  const auto give_up = std::chrono::steady_clock::now() + limit;
  do {
    auto res = client->Get("/tollix/getscores.php?tb=" + std::to_string(table));
    if (res && want(res->body)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < give_up);
  return false;
}

class MultiNode : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no node starts without a
    // database.
    ASSERT_TRUE(pg().ok()) << pg().error();
    db_ = pg().fresh_database();
    ASSERT_FALSE(db_.empty()) << pg().error();
  }
  static PgCluster& pg() { return PgCluster::shared(); }
  std::string db_;
};

TEST_F(MultiNode, AChangeOnOneNodeShowsOnTheOtherWithinASecond) {
  ServerProcess a({}, db_), b({}, db_);
  ASSERT_TRUE(a.start()) << a.log();
  ASSERT_TRUE(b.start()) << b.log();
  // Full tables first, so a node must judge whether another's result enters its top rows.
  std::string out;
  ASSERT_EQ(run_server_command({"seed", "--count", "300", "--db", db_}, out), 0) << out;
  auto full = [](const std::string& body) { return parse_rows(body).size() == 100; };
  ASSERT_TRUE(table_shows(b, 1, full, std::chrono::milliseconds(1000)));

  auto res = a.client()->Post("/tollix/savescores.php?", upload_body("from%20a", 9999999, 7, 1),
                              "application/x-www-form-urlencoded");
  ASSERT_TRUE(res && res->body == "0");
  // The table was full, so the new row must push the last one out and leave exactly 100.
  auto on_top = [](const std::string& body) {
    return body.rfind("|from a|9999999|7|", 0) == 0 && parse_rows(body).size() == 100;
  };
  EXPECT_TRUE(table_shows(b, 1, on_top, std::chrono::milliseconds(1000)));

  // The operator's commands work on the shared database, and every node sees the deletion.
  std::string listing;
  ASSERT_EQ(run_server_command({"list", "--table", "1", "--limit", "1", "--db", db_}, listing), 0);
  EXPECT_NE(listing.find("9999999\t7\t\"from a\""), std::string::npos) << listing;
  const std::vector<std::string> ids = listing_ids(listing);
  ASSERT_EQ(ids.size(), 1u) << listing;
  ASSERT_EQ(run_server_command({"delete-score", ids[0], "--db", db_}, out), 0);
  // A hundred rows must remain after the deletion too, so a node cannot simply drop the row; it
  // has to bring back the one that was pushed out.
  auto gone = [](const std::string& body) {
    return body.find("from a") == std::string::npos && parse_rows(body).size() == 100;
  };
  for (const ServerProcess* node : {&a, &b}) {
    EXPECT_TRUE(table_shows(*node, 1, gone, std::chrono::milliseconds(1000)));
  }
}

TEST_F(MultiNode, SigkillUnderLoadLosesNoAcknowledgedResult) {
  ServerProcess node({"--rate-limit", "0"}, db_);
  ASSERT_TRUE(node.start()) << node.log();
  UploadLoad load(node.port(), 8, "k");
  ASSERT_TRUE(load.wait_for_acknowledged(400));
  // The kill comes while uploads are still running, and SIGKILL leaves no chance to write anything
  // out. A result must therefore be in the database before its "0" is sent.
  node.kill_hard();
  load.stop();
  const std::set<std::string> acknowledged = load.acknowledged();
  EXPECT_EQ(missing_from(acknowledged, stored_names(db_)), 0u) << "of " << acknowledged.size();
  // The text after << is evaluated only when the check fails, that is when the list is not empty,
  // so front has an element to give.
  EXPECT_TRUE(load.unexpected().empty()) << load.unexpected().front();
}

TEST_F(MultiNode, DatabaseRestartGivesUnavailableThenRecovers) {
  ServerProcess node({"--rate-limit", "0"}, db_);
  ASSERT_TRUE(node.start()) << node.log();
  UploadLoad load(node.port(), 4, "r");
  ASSERT_TRUE(load.wait_for_acknowledged(100));
  ASSERT_TRUE(pg().stop()) << pg().error();
  // Kept in a variable instead of asserted here: a failed ASSERT returns at once and would leave
  // the shared cluster stopped for the tests that follow. The checks wait until it has been
  // started again.
  const bool refused = load.wait_for_unavailable(5);
  // Fetches still come from the node's memory meanwhile; the health check says the store is away.
  auto fetch = node.client()->Get("/tollix/getscores.php?tb=0");
  auto health = node.client()->Get("/healthz");
  ASSERT_TRUE(pg().start()) << pg().error();
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 503);
  EXPECT_TRUE(refused) << "uploads while the database is away are answered \"unavailable\"";
  ASSERT_TRUE(fetch);
  EXPECT_EQ(fetch->status, 200);
  EXPECT_FALSE(parse_rows(fetch->body).empty());
  EXPECT_TRUE(load.wait_for_acknowledged(100)) << "uploads are stored again after the restart";
  load.stop();
  health = node.client()->Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  EXPECT_EQ(health->body, "ok");

  const std::set<std::string> acknowledged = load.acknowledged();
  EXPECT_EQ(missing_from(acknowledged, stored_names(db_)), 0u) << "of " << acknowledged.size();
  EXPECT_TRUE(load.unexpected().empty()) << load.unexpected().front();
}

}  // namespace
