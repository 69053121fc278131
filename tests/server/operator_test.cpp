// The operator's list and delete-score commands, also while the service runs.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "check_value.h"
#include "server_process.h"

namespace {

using namespace tollix_test;

TEST(OperatorCommands, DeletingACheatedResultTakesItOffTheRunningService) {
  ServerProcess server;
  ASSERT_TRUE(server.start());
  auto client = server.client();
  for (const auto& [name, score] : {std::pair{"fair", 300}, {"cheat", 9999999}, {"also fair", 200}}) {
    auto res = client->Post("/tollix/savescores.php?", upload_body(name, score, 1, 0),
                            "application/x-www-form-urlencoded");
    ASSERT_TRUE(res && res->body == "0") << name;
  }
  std::string listing;
  ASSERT_EQ(run_server_command({"list", "--table", "0", "--db", server.db()}, listing), 0);
  EXPECT_NE(listing.find("1\t2\t9999999\t1\t\"cheat\""), std::string::npos) << listing;
  const std::vector<std::string> ids = listing_ids(listing);
  ASSERT_EQ(ids.size(), 3u);

  std::string out;
  ASSERT_EQ(run_server_command({"delete-score", ids[0], "--db", server.db()}, out), 0);
  EXPECT_EQ(run_server_command({"delete-score", ids[0], "--db", server.db()}, out), 1)
      << "a second delete finds nothing";
  ASSERT_EQ(run_server_command({"list", "--table", "0", "--db", server.db()}, listing), 0);
  EXPECT_EQ(listing_ids(listing), (std::vector<std::string>{ids[1], ids[2]}));

  // The service notices the other process's change within about a second.
  std::string body;
  for (int i = 0; i < 100; ++i) {
    auto res = client->Get("/tollix/getscores.php?tb=0");
    body = res ? res->body : "";
    if (body == "|fair|300|1|also fair|200|1") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(body, "|fair|300|1|also fair|200|1");
}

TEST(OperatorCommands, MistakesGiveUsageAndExitStatus) {
  std::string out;
  TempDir dir;
  const std::string typo = dir.file("no-such.db");
  EXPECT_EQ(run_server_command({"list", "--table", "0", "--db", typo}, out), 1);
  EXPECT_EQ(run_server_command({"delete-score", "1", "--db", typo}, out), 1);
  EXPECT_FALSE(std::filesystem::exists(typo)) << "a mistyped path must not become a new database";
  EXPECT_EQ(run_server_command({"list", "--db", "/nonexistent/x.db"}, out), 2) << "no --table";
  EXPECT_EQ(run_server_command({"list", "--table", "3", "--db", "x.db"}, out), 2);
  EXPECT_EQ(run_server_command({"delete-score", "abc", "--db", "x.db"}, out), 2);
  EXPECT_EQ(run_server_command({"--db", "x.db"}, out), 2) << "serving needs --port";
  EXPECT_EQ(run_server_command({"--port", "0", "--db", "x.db", "--bogus", "1"}, out), 2);
}

// Players keep uploading while the operator backs up; the copy holds every
// result acknowledged before the backup began, and a service restored from it
// serves them.
TEST(OperatorCommands, BackupUnderUploadLoadHoldsEveryAcknowledgedResult) {
  ServerProcess server({"--rate-limit", "0"});
  ASSERT_TRUE(server.start());
  std::mutex mutex;
  std::vector<std::string> acknowledged;
  std::atomic<bool> done{false};
  std::vector<std::thread> clients;
  for (int c = 0; c < 4; ++c) {
    clients.emplace_back([&, c] {
      auto client = server.client();
      for (int n = 0; n < 5000 && !done; ++n) {
        const std::string name = "b" + std::to_string(c) + "-" + std::to_string(n);
        auto res = client->Post("/tollix/savescores.php?", upload_body(name, 1 + n, c, c % 3),
                                "application/x-www-form-urlencoded");
        if (res && res->body == "0") {
          std::lock_guard<std::mutex> lock(mutex);
          acknowledged.push_back(name);
        }
      }
    });
  }
  const auto acknowledged_count = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    return acknowledged.size();
  };
  while (acknowledged_count() < 300) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const size_t before = acknowledged_count();
  TempDir dir;
  const std::string copy = dir.file("backup.db");
  std::string out;
  const int status = run_server_command({"backup", "--db", server.db(), "--to", copy}, out);
  const size_t after = acknowledged_count();
  done = true;
  for (std::thread& t : clients) t.join();
  ASSERT_EQ(status, 0) << out;
  EXPECT_GT(after, before) << "uploads went on during the backup";
  EXPECT_EQ(out.find("backed up "), 0u) << out;
  EXPECT_FALSE(std::filesystem::exists(copy + ".part"));
  EXPECT_FALSE(std::filesystem::exists(copy + "-wal")) << "one file to keep";

  ServerProcess restored({}, copy);
  ASSERT_TRUE(restored.start());
  std::set<std::string> listed;
  for (int t = 0; t < 3; ++t) {
    std::string table;
    ASSERT_EQ(run_server_command({"list", "--table", std::to_string(t), "--limit", "100000", "--db", copy}, table), 0);
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
      const size_t q = line.find('"');
      if (q != std::string::npos) listed.insert(line.substr(q + 1, line.size() - q - 2));
    }
  }
  size_t missing = 0;
  for (size_t i = 0; i < before; ++i) missing += listed.count(acknowledged[i]) == 0;
  EXPECT_EQ(missing, 0u) << "of " << before << " acknowledged before the backup";
  EXPECT_LE(listed.size(), after) << "nothing that was not acknowledged";
}

TEST(OperatorCommands, FailedBackupKeepsTheLastOne) {
  TempDir dir;
  const std::string copy = dir.file("backup.db");
  std::ofstream(copy) << "yesterday's backup";
  std::string out;
  EXPECT_EQ(run_server_command({"backup", "--db", dir.file("no-such.db"), "--to", copy}, out), 1);
  std::ifstream in(copy);
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "yesterday's backup");
  EXPECT_FALSE(std::filesystem::exists(dir.file("no-such.db")));
  EXPECT_EQ(run_server_command({"backup", "--db", dir.file("x.db")}, out), 2) << "no --to";
}

// A --to that names the database's own files, by whatever path, would
// overwrite or delete the live results: refused before anything is written.
TEST(OperatorCommands, BackupRefusesTheDatabaseItselfByAnyPath) {
  TempDir dir;
  const std::string db = dir.file("scores.db");
  const std::string part_db = dir.file("daily.part");  // its backup --to "daily" works in "daily.part"
  std::string out;
  ASSERT_EQ(run_server_command({"seed", "--db", db, "--count", "50"}, out), 0);
  ASSERT_EQ(run_server_command({"seed", "--db", part_db, "--count", "50"}, out), 0);
  std::filesystem::create_symlink(db, dir.file("link.db"));
  std::filesystem::create_hard_link(db, dir.file("hard.db"));
  std::filesystem::create_directory(dir.file("sub"));
  std::filesystem::create_directory_symlink(dir.path(), dir.file("up"));
  struct Case {
    std::string db;
    std::string to;
  };
  const Case cases[] = {
      {db, db},
      {db, dir.path() + "/./scores.db"},
      {db, dir.file("sub/../scores.db")},
      {db, dir.file("up/scores.db")},
      {db, dir.file("link.db")},
      {db, dir.file("hard.db")},
      {db, db + "-wal"},
      {db, db + "-journal"},
      {db, dir.file("up/scores.db-shm")},
      {part_db, dir.file("daily")},
      {dir.file("link.db"), dir.file("hard.db")},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_EQ(run_server_command({"backup", "--db", c.db, "--to", c.to}, out, &err), 2) << c.to;
    EXPECT_NE(err.find("backup refused"), std::string::npos) << c.to << ": " << err;
  }
  for (const std::string& path : {db, part_db}) {
    std::string listing;
    std::string all;
    for (int table = 0; table < 3; ++table) {
      ASSERT_EQ(run_server_command({"list", "--table", std::to_string(table), "--limit", "1000", "--db", path},
                                   listing),
                0);
      all += listing;
    }
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 50 + 3) << path << " still holds every result";
  }
  EXPECT_FALSE(std::filesystem::exists(db + "-wal"));
  EXPECT_EQ(run_server_command({"backup", "--db", db, "--to", dir.file("sub/scores.db")}, out), 0)
      << "the same name in another folder is another file";
}

// The operator reads names as players wrote them; only what would break the
// line or mislead the terminal is escaped.
TEST(OperatorCommands, ListPrintsNamesAsUtf8EscapingOnlyWhatCouldMislead) {
  TempDir dir;
  const std::string db = dir.file("scores.db");
  std::string out;
  ASSERT_EQ(run_server_command({"seed", "--db", db, "--count", "1"}, out), 0);
  const std::pair<std::string, std::string> names[] = {
      {"Zo\xC3\xA9 Player", "\"Zo\xC3\xA9 Player\""},
      {"\xE5\xBC\xA0\xE4\xBC\x9F \xF0\x9F\x8E\xB2", "\"\xE5\xBC\xA0\xE4\xBC\x9F \xF0\x9F\x8E\xB2\""},
      {"tab\there\nline", "\"tab\\x09here\\x0aline\""},
      {"say \"hi\" \\o/", "\"say \\\"hi\\\" \\\\o/\""},
      {"bad \xFF\xC3 end", "\"bad \\xff\\xc3 end\""},
      {"\xE2\x80\xAE" "evil", "\"\\u{202E}evil\""},
      {"c1 \xC2\x9B", "\"c1 \\u{009B}\""},
  };
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(handle, "DELETE FROM results", nullptr, nullptr, nullptr), SQLITE_OK);
  long long score = 1000;
  for (const auto& [name, shown] : names) {
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(handle, "INSERT INTO results (tb, name, score, extra, created) VALUES (0, ?1, ?2, 0, 0)",
                                 -1, &stmt, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(stmt, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(stmt, 2, score--);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);
  }
  sqlite3_close(handle);
  ASSERT_EQ(run_server_command({"list", "--table", "0", "--db", db}, out), 0);
  std::istringstream lines(out);
  std::string line;
  std::getline(lines, line);  // heading
  for (const auto& [name, shown] : names) {
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line.substr(line.rfind('\t') + 1), shown);
  }
}

// An id past 2^63-1 names no result: it is refused, not read as the largest
// id (which would delete a different result).
TEST(OperatorCommands, DeleteScoreRefusesIdsPastTheLargest) {
  TempDir dir;
  const std::string db = dir.file("scores.db");
  std::string out;
  ASSERT_EQ(run_server_command({"seed", "--db", db, "--count", "1"}, out), 0);
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(handle, "UPDATE results SET id = 9223372036854775807", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(handle);

  for (const char* id : {"9223372036854775808", "18446744073709551616", "99999999999999999999999"}) {
    EXPECT_EQ(run_server_command({"delete-score", id, "--db", db}, out), 2) << id;
  }
  std::string listing;
  ASSERT_EQ(run_server_command({"list", "--table", "0", "--db", db}, listing), 0);
  EXPECT_NE(listing.find("\t9223372036854775807\t"), std::string::npos) << listing;
  EXPECT_EQ(run_server_command({"delete-score", "9223372036854775807", "--db", db}, out), 0);
}

// The operator's and the bench's check value is the one the service checks.
TEST(OperatorCommands, CheckValuePrintsTheValueTheServiceAccepts) {
  std::string out;
  ASSERT_EQ(run_server_command({"check-value", "--name", "Zo\xC3\xAB:1", "--score", "250", "--extra", "3",
                                "--table", "2", "--check-key", "k2"},
                               out),
            0);
  EXPECT_EQ(out, std::to_string(tollix_check_value("k2", 2, "Zo\xC3\xAB:1", 250, 3)) + "\n");
  ASSERT_EQ(run_server_command({"check-value", "--score", "5", "--extra", "0", "--table", "0"}, out), 0);
  EXPECT_EQ(out, std::to_string(tollix_check_value(TOLLIX_DEFAULT_CHECK_KEY, 0, "", 5, 0)) + "\n")
      << "no name is the empty name, under the key the service would use";
  EXPECT_EQ(run_server_command({"check-value", "--name", "a", "--score", "5", "--table", "0"}, out), 2);
}

}  // namespace
