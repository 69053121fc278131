// An upload answered "0" survives SIGKILL of the service at any moment.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "server_process.h"

namespace {

using namespace tollix_test;

std::set<std::string> stored_names(const std::string& db_path, std::string& integrity) {
  std::set<std::string> names;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return names;
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM results", -1, &stmt, nullptr);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    names.insert(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  }
  sqlite3_finalize(stmt);
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
  if (sqlite3_step(stmt) == SQLITE_ROW) integrity = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return names;
}

TEST(Durability, EveryAcknowledgedUploadSurvivesSigkill) {
  TempDir dir;
  ServerProcess server({"--rate-limit", "0"}, dir.file("scores.db"));
  ASSERT_TRUE(server.start());

  constexpr int kClients = 8;
  constexpr int kEnough = 400;  // acknowledged before the kill
  constexpr int kPerClient = 2000;  // bounds the run if the kill never comes
  std::mutex mutex;
  std::set<std::string> acknowledged;
  std::atomic<int> acked_count{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      auto client = server.client();
      for (int n = 0; n < kPerClient; ++n) {
        const std::string name = "c" + std::to_string(c) + "-" + std::to_string(n);
        auto res = client->Post("/tollix/savescores.php?", upload_body(name, 1000 + n, c, c % 3),
                                "application/x-www-form-urlencoded");
        if (!res) return;  // the service is gone
        if (res->body == "0") {
          std::lock_guard<std::mutex> lock(mutex);
          acknowledged.insert(name);
          ++acked_count;
        }
      }
    });
  }
  while (acked_count < kEnough && server.running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  server.kill_hard();
  for (std::thread& t : clients) t.join();
  ASSERT_GE(acknowledged.size(), static_cast<size_t>(kEnough));

  ASSERT_TRUE(server.start()) << "restarts on the same database";
  std::string integrity;
  const std::set<std::string> stored = stored_names(server.db(), integrity);
  EXPECT_EQ(integrity, "ok");
  size_t missing = 0;
  for (const std::string& name : acknowledged) missing += stored.count(name) == 0;
  EXPECT_EQ(missing, 0u) << "of " << acknowledged.size() << " acknowledged";
  // And the restarted service lists them.
  auto res = server.client()->Get("/tollix/getscores.php?tb=0");
  ASSERT_TRUE(res);
  EXPECT_FALSE(parse_rows(res->body).empty());
}

// Under a file-size limit (ulimit -f) the database's writes fail as on a
// full disk: the service answers 503 and goes on serving fetches, rather than
// being ended by SIGXFSZ.
TEST(Durability, AFileSizeLimitMakesUploadsFailNotTheService) {
  ServerProcess server({"--rate-limit", "0"});
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 256 * 1024;  // the child inherits it; ours is put back at once
  setrlimit(RLIMIT_FSIZE, &small);
  const bool started = server.start();
  setrlimit(RLIMIT_FSIZE, &saved);
  ASSERT_TRUE(started);

  auto client = server.client();
  int stored = 0;
  int status = 0;
  for (int n = 0; n < 5000 && status != 503; ++n) {
    // Long names fill the limit within a few hundred uploads.
    const std::string name = std::to_string(n) + std::string(18, 'x');
    auto res = client->Post("/tollix/savescores.php?", upload_body(name, 1000 + n, 0, 0),
                            "application/x-www-form-urlencoded");
    ASSERT_TRUE(res) << "no answer after " << stored << " stored: the service died";
    status = res->status;
    stored += res->body == "0";
  }
  EXPECT_EQ(status, 503);
  EXPECT_GT(stored, 0);
  auto res = client->Get("/tollix/getscores.php?tb=0");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_TRUE(server.running());
}

}  // namespace
