// hide-name, unhide-name and delete-player against a running service on both stores: every table and span,
// and a backup restored from before the deletion, which the deletion log takes the results out of again.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "check_value.h"
#include "deletion_log.h"
#include "pg_cluster.h"
#include "server_process.h"

namespace {

using namespace tollix_test;

const char* const kForm = "application/x-www-form-urlencoded";
const int64_t kMonday = 20822LL * 86400 + 12 * 3600;  // 2027-01-04, noon UTC
const long long kDeal = 20270104;

std::string names_of(const std::string& body) {
  std::string out;
  for (const Row& r : parse_rows(body)) out += (out.empty() ? "" : " ") + r.name;
  return out;
}

bool pg_exec(const std::string& uri, const std::string& sql) {
  PGconn* conn = PQconnectdb(uri.c_str());
  PGresult* r = PQexec(conn, sql.c_str());
  const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
  PQclear(r);
  PQfinish(conn);
  return ok;
}

class PlayerCommands : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    std::ofstream(dir_.file("now")) << kMonday << "\n";
    if (GetParam() == "sqlite") return;
    PgCluster& pg = PgCluster::shared();
    ASSERT_TRUE(pg.ok()) << pg.error();
    db_ = pg.fresh_database();
    ASSERT_FALSE(db_.empty()) << pg.error();
  }
  bool pg() const { return GetParam() == "postgresql"; }
  // An SQLite file's log sits beside it unless named; a PostgreSQL database has none unless named.
  std::vector<std::string> log_args() const {
    return pg() ? std::vector<std::string>{"--deletion-log", dir_.file("decisions.log")} : std::vector<std::string>{};
  }
  std::vector<std::string> server_args() const {
    std::vector<std::string> a = {"--rate-limit", "0", "--duplicate-window", "0", "--test-clock", dir_.file("now")};
    for (const std::string& s : log_args()) a.push_back(s);
    return a;
  }
  int command(const std::string& db, std::vector<std::string> args) {
    args.push_back("--db");
    args.push_back(db);
    for (const std::string& s : log_args()) args.push_back(s);
    std::string out, err;
    const int status = run_server_command(args, out, &err);
    EXPECT_EQ(status, 0) << out << err;
    return status;
  }
  // What every table and span shows, as one line: the operator's command lands within the service's next look.
  static std::string shown(const ServerProcess& s) {
    auto c = s.client();
    const auto rank = nlohmann::json::parse(c->Get("/tollix/rank.php?tb=0&span=all&score=1")->body);
    return names_of(c->Get("/tollix/getscores.php?tb=0")->body) + " / " +
           names_of(c->Get("/tollix/getscores.php?tb=0&span=day")->body) + " / " +
           names_of(c->Get("/tollix/getscores.php?tb=1&span=week")->body) + " / " +
           names_of(c->Get("/tollix/getscores.php?tb=3&deal=20270104")->body) + " / of " + rank["of"].dump();
  }
  static bool shows(const ServerProcess& s, const std::string& want) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < give_up) {
      if (shown(s) == want) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  TempDir dir_;
  std::string db_;
};

TEST_P(PlayerCommands, HideShowAndDeleteReachEveryTableAndOutliveARestore) {
  ServerProcess server(server_args(), db_);
  ASSERT_TRUE(server.start()) << server.log();
  const std::string db = server.db();
  auto c = server.client();
  for (const std::string& body :
       {upload_body("Ann", 100, 1, 0), upload_body("Cheat", 900, 1, 0), upload_body("Cheat", 800, 1, 1),
        "name=Cheat&score=700&ex=1&cs=" +
            std::to_string(tollix_daily_check_value(TOLLIX_DEFAULT_CHECK_KEY, kDeal, "Cheat", 700, 1)) +
            "&tb=3&deal=" + std::to_string(kDeal)}) {
    ASSERT_EQ(c->Post("/tollix/savescores.php", body, kForm)->body, "0") << body;
  }
  const std::string everything = "Cheat Ann / Cheat Ann / Cheat / Cheat / of 2";
  ASSERT_EQ(shown(server), everything);
  const std::string backup = dir_.file("before.db");
  if (!pg()) {
    std::string out;
    ASSERT_EQ(run_server_command({"backup", "--db", db, "--to", backup}, out), 0) << out;
  }

  command(db, {"hide-name", "Cheat"});
  EXPECT_TRUE(shows(server, "Ann / Ann /  /  / of 1")) << shown(server);
  command(db, {"unhide-name", "Cheat"});
  EXPECT_TRUE(shows(server, everything)) << shown(server);
  command(db, {"delete-player", "--name", "Cheat"});
  EXPECT_TRUE(shows(server, "Ann / Ann /  /  / of 1")) << shown(server);
  // A player of that name after the deletion keeps what they store.
  ASSERT_EQ(server.client()->Post("/tollix/savescores.php", upload_body("Cheat", 50, 1, 0), kForm)->body, "0");
  EXPECT_EQ(shown(server), "Ann Cheat / Ann Cheat /  /  / of 2");

  // The backup from before brings Cheat's first results back into the store; the log takes them out again.
  server.stop();
  if (pg()) {
    ASSERT_TRUE(pg_exec(db, "INSERT INTO results (id, tb, name, score, extra, created, deal) OVERRIDING SYSTEM VALUE "
                            "VALUES (2, 0, 'Cheat', 900, 1, " + std::to_string(kMonday) + ", 0), "
                            "(3, 1, 'Cheat', 800, 1, " + std::to_string(kMonday) + ", 0), "
                            "(4, 3, 'Cheat', 700, 1, " + std::to_string(kMonday) + ", " + std::to_string(kDeal) + ")"));
  } else {
    std::filesystem::copy_file(backup, db, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(db + "-wal");
    std::filesystem::remove(db + "-shm");
  }
  ASSERT_TRUE(server.start()) << server.log();
  EXPECT_EQ(shown(server), pg() ? "Ann Cheat / Ann Cheat /  /  / of 2" : "Ann / Ann /  /  / of 1");
  EXPECT_NE(server.log().find("the deletion log changed the store"), std::string::npos) << server.log();
  // The next start finds nothing left to do.
  server.stop();
  const size_t logged = server.log().size();
  ASSERT_TRUE(server.start()) << server.log();
  EXPECT_EQ(server.log().substr(logged).find("the deletion log changed"), std::string::npos) << server.log();
}

// A line the operator edited wrongly, or one cut short by a crash while it was written, is skipped, not taken
// for another decision.
TEST(DeletionLog, ReadsItsOwnLinesAndSkipsDamagedOnes) {
  TempDir dir;
  const std::string path = dir.file("log");
  std::string error;
  ASSERT_TRUE(tollix_server::record_decision(path, {tollix_server::Decision::delete_player, 41, "Zo\xC3\xAB a:b"}, error));
  ASSERT_TRUE(tollix_server::record_decision(path, {tollix_server::Decision::hide, 0, ""}, error));
  std::ofstream(path, std::ios::app) << "1\tforget\t3\tx\n1\tdelete-score\t3x\t\nno tabs\n1\tdelete-score\t7\t\n"
                                     << "1\tdelete-player\t9\tcut sh";
  std::vector<tollix_server::Decision> read;
  size_t skipped = 0;
  ASSERT_TRUE(tollix_server::read_decisions(path, read, skipped, error)) << error;
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0].kind, tollix_server::Decision::delete_player);
  EXPECT_EQ(read[0].id, 41);
  EXPECT_EQ(read[0].name, "Zo\xC3\xAB a:b");
  EXPECT_EQ(read[1].kind, tollix_server::Decision::hide);
  EXPECT_EQ(read[2].kind, tollix_server::Decision::delete_score);
  EXPECT_EQ(read[2].id, 7);
  EXPECT_EQ(skipped, 4u);
  ASSERT_TRUE(tollix_server::read_decisions(dir.file("none"), read, skipped, error));
  EXPECT_TRUE(read.empty());
}

INSTANTIATE_TEST_SUITE_P(BothStores, PlayerCommands, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
