// Request log lines in both formats: every field there, and client-supplied text unable to break a line.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sstream>

#include "log.h"
#include "server_process.h"

namespace {

using namespace tollix_test;
using tollix_server::LogFormat;
using tollix_server::LogLevel;
using tollix_server::LogRecord;
using tollix_server::set_log_format;

// Checks log lines at two levels: those a running server writes for real requests, read back
// through log(), and single lines built directly with LogRecord. send_sample makes the traffic two
// of the server tests share: a stored upload, a refused one and a fetch, in that order, which the
// JSON test relies on when it picks lines by index. The stored name decodes to a"b\c= d, so it
// holds a quote, a backslash, an equals sign and a space. Each server test stops the server before
// reading, so that late lines are included.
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
    // With exceptions turned off, bad JSON comes back as a discarded value, so the broken line can
    // be printed instead of the test ending in a parse exception.
    const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(record.is_discarded()) << line;
    EXPECT_TRUE(record.contains("time") && record.contains("level")) << line;
    // Lines without a route, which do not describe a routed request, are checked for time and
    // level and then left out of the count.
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
  // The stamp is the wall clock's (UTC, to the millisecond), whatever clock the line's duration was read from.
  for (const nlohmann::json& r : requests) {
    std::tm utc{};
    int millis = -1;
    const std::string stamp = r["time"];
    // The stamp has 19 characters up to the seconds, then a dot, three digits and Z, which makes
    // 24; the milliseconds are therefore read from offset 19.
    ASSERT_EQ(stamp.size(), 24u) << stamp;
    ASSERT_TRUE(strptime(stamp.c_str(), "%Y-%m-%dT%H:%M:%S", &utc) != nullptr) << stamp;
    ASSERT_EQ(std::sscanf(stamp.c_str() + 19, ".%3dZ", &millis), 1) << stamp;
    // timegm takes the fields as UTC, where mktime would shift them by the local zone. A minute's
    // difference leaves room for a slow run.
    EXPECT_LT(std::abs(static_cast<double>(timegm(&utc)) - static_cast<double>(std::time(nullptr))), 60) << stamp;
  }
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
  // The quote and backslash become \x22 and \x5c, so no bare quote can end the value early, while
  // the space and equals sign may stay as they are inside the quotes.
  EXPECT_NE(log.find(" score=77 extra=2 name=\"a\\x22b\\x5cc= d\"\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" level=warn client=127.0.0.1 method=POST route=/tollix/savescores.php status=403 duration_ms="),
            std::string::npos);
  EXPECT_NE(log.find(" reason=\"wrong check value\"\n"), std::string::npos);
}

// Every kind of byte a client can send, in both formats, from a line built in
// pieces longer than the record's own buffer as well as short ones.
TEST(LogFormat, ValuesAreEscapedByteForByte) {
  struct Case {
    std::string value, logfmt, json;
  };
  const std::string long_word(700, 'w');
  const Case cases[] = {
      {"plain/word.1", "plain/word.1", "\"plain/word.1\""},
      {"", "\"\"", "\"\""},
      {"a b=c", "\"a b=c\"", "\"a b=c\""},
      {"q\"b\\", "\"q\\x22b\\x5c\"", "\"q\\\"b\\\\\""},
      {"\n\x1b\x7f\xc3\xa9", "\"\\x0a\\x1b\\x7f\\xc3\\xa9\"", "\"\\u000a\\u001b\\u007f\\u00c3\\u00a9\""},
      {long_word, long_word, "\"" + long_word + "\""},
      {std::string(300, '\x01'), "", ""},
  };
  for (const LogFormat format : {LogFormat::text, LogFormat::json}) {
    set_log_format(format);
    for (const Case& c : cases) {
      std::string batch = "before\n";
      // The record is a temporary, gone at the end of this statement; by then the batch must hold
      // the finished line, added after the text already there.
      LogRecord(LogLevel::warn, batch).str("v", c.value).num("n", -12).ms("ms", 1234.567);
      const bool json = format == LogFormat::json;
      std::string expected = json ? c.json : c.logfmt;
      // Empty strings in the table mark this case alone, since the empty value expects a pair of
      // quotes. The 300 bytes grow to 1200 characters in text and 1800 in JSON.
      if (expected.empty()) {  // 300 control bytes: each as its escape
        std::string each = json ? "\\u0001" : "\\x01";
        expected = "\"";
        for (int i = 0; i < 300; ++i) expected += each;
        expected += "\"";
      }
      expected = json ? ",\"v\":" + expected + ",\"n\":-12,\"ms\":1234.57}\n" : " v=" + expected + " n=-12 ms=1234.57\n";
      ASSERT_EQ(batch.compare(0, 7, "before\n"), 0);
      const std::string line = batch.substr(7);
      // The line opens with a changing time, so only its tail is compared. Without std::min a line
      // shorter than expected would wrap the unsigned subtraction and make substr throw.
      EXPECT_EQ(line.substr(line.size() - std::min(line.size(), expected.size())), expected) << c.value.substr(0, 20);
      EXPECT_EQ(line.find(json ? "{\"time\":\"" : "time="), 0u) << line.substr(0, 40);
      EXPECT_NE(line.find(json ? "Z\",\"level\":\"warn\"" : "Z level=warn "), std::string::npos) << line.substr(0, 60);
    }
  }
  // The format set here outlives the loop, so text is put back for tests that run later in the
  // same process.
  set_log_format(LogFormat::text);
}

// Nine good fetches, one refused upload and one request the front refuses
// itself: what each setting keeps of them.
TEST(LogFormat, AccessLogKeepsWhatItIsAskedFor) {
  struct Case {
    std::vector<std::string> args;
    size_t fetch_lines;
  };
  // The number is how many of the nine good fetches leave a line: a sample of 3 keeps one in
  // three, and errors keeps none.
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
    // The refused upload is logged under each setting but off, sampling included, while the 411 is
    // logged even then.
    const bool off = !c.args.empty() && c.args[1] == "off";
    EXPECT_EQ(log.find("reason=\"wrong check value\"") != std::string::npos, !off) << setting;
    EXPECT_NE(log.find("status=411 reason=\"chunked body\""), std::string::npos) << setting << ": " << log;
  }
}

}  // namespace
