// What only the PostgreSQL store has: migrations shared by nodes, URIs in logs.
#include "pg_store.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <thread>

#include "pg_cluster.h"

namespace {

using namespace tollix_server;
using tollix_test::PgCluster;

// The first column of the first row of `sql`, or "" on failure.
std::string scalar(const std::string& uri, const char* sql) {
  PGconn* conn = PQconnectdb(uri.c_str());
  PGresult* r = PQexec(conn, sql);
  std::string out = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
  PQclear(r);
  PQfinish(conn);
  return out;
}

TEST(PgStore, NodesStartingTogetherMigrateOnce) {
  PgCluster& pg = PgCluster::shared();
  ASSERT_TRUE(pg.ok()) << pg.error();
  const std::string db = pg.fresh_database();
  constexpr int kNodes = 4;
  std::vector<std::string> errors(kNodes);
  std::vector<bool> opened(kNodes);
  std::vector<std::thread> nodes;
  for (int i = 0; i < kNodes; ++i) {
    nodes.emplace_back([&, i] { opened[i] = Store::open(db, true, errors[i]) != nullptr; });
  }
  for (std::thread& t : nodes) t.join();
  for (int i = 0; i < kNodes; ++i) EXPECT_TRUE(opened[i]) << errors[i];
  // One row per migration (the table, the index of identical results, the deal and hidden names, the recorded
  // games, the daily deal's games without a seed), each applied once.
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM schema_version"), "5");
  EXPECT_EQ(scalar(db, "SELECT max(version) FROM schema_version"), "5");
  std::string error;
  EXPECT_TRUE(Store::open(db, true, error)) << "a later start finds nothing to do: " << error;
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM schema_version"), "5");
}

TEST(PgStore, SchemaNewerThanTheBuildIsRefused) {
  PgCluster& pg = PgCluster::shared();
  ASSERT_TRUE(pg.ok()) << pg.error();
  const std::string db = pg.fresh_database();
  std::string error;
  ASSERT_TRUE(Store::open(db, true, error)) << error;
  scalar(db, "INSERT INTO schema_version (version) VALUES (99) RETURNING version");
  for (const bool create : {true, false}) {
    error.clear();
    EXPECT_FALSE(Store::open(db, create, error));
    EXPECT_NE(error.find("99"), std::string::npos) << error;
  }
}

TEST(PgStore, ADatabaseRestartIsRefusedAtOnceThenRecovered) {
  PgCluster& pg = PgCluster::shared();
  ASSERT_TRUE(pg.ok()) << pg.error();
  const std::string db = pg.fresh_database();
  std::string error;
  std::unique_ptr<Store> opened = Store::open(db, true, error);
  ASSERT_TRUE(opened) << error;
  auto& store = static_cast<PgStore&>(*opened);
  EXPECT_TRUE(store.ping(error)) << error;
  ASSERT_TRUE(pg.stop()) << pg.error();
  const Upload upload{"lost?", 10, 0, 0};
  std::vector<Inserted> done;
  EXPECT_FALSE(store.insert_batch({&upload}, 0, done, error));
  EXPECT_FALSE(store.ping(error));
  EXPECT_FALSE(store.reachable());
  ASSERT_TRUE(pg.start()) << pg.error();
  // The back-off is at most 5 seconds.
  bool back = false;
  for (int i = 0; i < 100 && !back; ++i) {
    back = store.ping(error);
    if (!back) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(back) << error;
  EXPECT_TRUE(store.reachable());
  EXPECT_TRUE(store.insert_batch({&upload}, 0, done, error)) << error;
  EXPECT_EQ(store.top(0, 10, error).size(), 1u) << "the upload refused while away was not stored";
}

TEST(PgStore, UnreachableServerIsAnErrorNotAHang) {
  std::string error;
  EXPECT_FALSE(Store::open("postgresql:///x?host=/nonexistent-folder&port=1", true, error));
  EXPECT_NE(error, "");
}

TEST(PgStore, LogsNeverShowThePassword) {
  for (const std::string uri : {"postgresql://scores:s3cret@db.example:6432/tollix",
                                "postgresql:///tollix?host=/run/pg&user=scores&password=s3cret"}) {
    const std::string shown = pg_uri_for_log(uri);
    EXPECT_EQ(shown.find("s3cret"), std::string::npos) << shown;
    EXPECT_NE(shown.find("tollix"), std::string::npos) << shown;
    EXPECT_NE(shown.find("scores"), std::string::npos) << shown;
  }
}

}  // namespace
