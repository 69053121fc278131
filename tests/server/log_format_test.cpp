// Request log lines in both formats: every field there, and client-supplied text unable to break a line.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "server_process.h"

namespace {

using namespace tollix_test;

void send_sample(const ServerProcess& server) {
  auto client = server.client();
  const char* form = "application/x-www-form-urlencoded";
  ASSERT_EQ(client->Post("/tollix/savescores.php?", upload_body("a%22b%5Cc%3D+d", 77, 2, 1), form)->body, "0");
  ASSERT_EQ(client->Post("/tollix/savescores.php?", "name=x&score=1&ex=0&cs=9&tb=0", form)->status, 403);
  ASSERT_TRUE(client->Get("/tollix/getscores.php?tb=1"));
}

TEST(LogFormat, JsonLinesHoldEveryField) {
  ServerProcess server({"--log-format", "json"});
  ASSERT_TRUE(server.start());
  send_sample(server);
  server.stop();  // a good answer's line may come a moment later; a stop writes it
  std::istringstream lines(server.log());
  std::string line;
  std::vector<nlohmann::json> requests;
  while (std::getline(lines, line)) {
    const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(record.is_discarded()) << line;
    EXPECT_TRUE(record.contains("time") && record.contains("level")) << line;
    if (record.contains("route")) requests.push_back(record);
  }
  ASSERT_EQ(requests.size(), 3u);
  const nlohmann::json& stored = requests[0];
  EXPECT_EQ(stored["level"], "info");
  EXPECT_EQ(stored["client"], "127.0.0.1");
  EXPECT_EQ(stored["method"], "POST");
  EXPECT_EQ(stored["route"], "/tollix/savescores.php");
  EXPECT_EQ(stored["status"], 200);
  EXPECT_TRUE(stored["duration_ms"].is_number());
  EXPECT_EQ(stored["name"], "a\"b\\c= d");
  EXPECT_EQ(stored["score"], 77);
  EXPECT_EQ(requests[1]["level"], "warn");
  EXPECT_EQ(requests[1]["reason"], "wrong check value");
  EXPECT_EQ(requests[2]["route"], "/tollix/getscores.php");
}

TEST(LogFormat, LogfmtQuotesWhatWouldSplitAField) {
  ServerProcess server;
  ASSERT_TRUE(server.start());
  send_sample(server);
  server.stop();
  const std::string log = server.log();
  EXPECT_NE(log.find(" level=info client=127.0.0.1 method=POST route=/tollix/savescores.php status=200 duration_ms="),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" score=77 extra=2 name=\"a\\x22b\\x5cc= d\"\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" level=warn client=127.0.0.1 method=POST route=/tollix/savescores.php status=403 duration_ms="),
            std::string::npos);
  EXPECT_NE(log.find(" reason=\"wrong check value\"\n"), std::string::npos);
}

// Nine good fetches, one refused upload and one request the front refuses
// itself: what each setting keeps of them.
TEST(LogFormat, AccessLogKeepsWhatItIsAskedFor) {
  struct Case {
    std::vector<std::string> args;
    size_t fetch_lines;
  };
  const Case cases[] = {
      {{}, 9}, {{"--access-log", "errors"}, 0}, {{"--access-log", "off"}, 0}, {{"--access-log-sample", "3"}, 3}};
  for (const Case& c : cases) {
    ServerProcess server(c.args);
    ASSERT_TRUE(server.start());
    auto client = server.client();
    for (int i = 0; i < 9; ++i) ASSERT_EQ(client->Get("/tollix/getscores.php?tb=0")->status, 200);
    ASSERT_EQ(client->Post("/tollix/savescores.php?", "name=x&score=1&ex=0&cs=9&tb=0",
                           "application/x-www-form-urlencoded")->status, 403);
    ASSERT_EQ(client->Get("/tollix/getscores.php?tb=0", {{"Transfer-Encoding", "chunked"}})->status, 411);
    server.stop();
    const std::string log = server.log();
    size_t fetches = 0;
    for (size_t at = log.find("route=/tollix/getscores.php status=200"); at != std::string::npos;
         at = log.find("route=/tollix/getscores.php status=200", at + 1)) {
      ++fetches;
    }
    const std::string setting = c.args.empty() ? "default" : c.args[0] + " " + c.args[1];
    EXPECT_EQ(fetches, c.fetch_lines) << setting;
    const bool off = !c.args.empty() && c.args[1] == "off";
    EXPECT_EQ(log.find("reason=\"wrong check value\"") != std::string::npos, !off) << setting;
    EXPECT_NE(log.find("status=411 reason=\"chunked body\""), std::string::npos) << setting << ": " << log;
  }
}

}  // namespace
