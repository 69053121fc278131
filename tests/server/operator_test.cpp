// The operator's list and delete-score commands, also while the service runs.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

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

}  // namespace
