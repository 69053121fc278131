// The leaderboard over real HTTP: fetch answers, refusals, exact names, order and the cap.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "check_value.h"
#include "log.h"
#include "server_process.h"

namespace {

using namespace tollix_test;

// Starts the real server, uploads scores and reads the tables back over HTTP, or runs the server's
// commands and checks their exit status and output. An upload goes from upload_body or a
// hand-written form through post, and the outcome is read with fetch, whose "|name|score|extra"
// groups are compared whole or split by parse_rows. A ServerProcess keeps its database across stop
// and start, which the tests use to tell rows that were stored from rows merely held in memory.
const char* const kSave = "/tollix/savescores.php?";
const char* const kForm = "application/x-www-form-urlencoded";

// A failed request yields a text unlike any table, so the comparison fails with something readable
// instead of reading through an empty result.
std::string fetch(const ServerProcess& server, int table) {
  auto res = server.client()->Get("/tollix/getscores.php?tb=" + std::to_string(table));
  return res ? res->body : "<no answer>";
}

// Status and body of one upload.
std::pair<int, std::string> post(const ServerProcess& server, const std::string& body) {
  auto res = server.client()->Post(kSave, body, kForm);
  // No HTTP status is -1, so a lost connection cannot pass for an expected 200, 403 or 429.
  if (!res) return {-1, "<no answer>"};
  return {res->status, res->body};
}

std::vector<std::string> names_of(const std::string& body) {
  std::vector<std::string> names;
  for (const Row& r : parse_rows(body)) names.push_back(r.name);
  return names;
}

TEST(LeaderboardHttp, FreshServiceAnswersABarForEveryTable) {
  ServerProcess server;
  ASSERT_TRUE(server.start());
  for (int t = 0; t < 3; ++t) EXPECT_EQ(fetch(server, t), "|") << t;
  // A table outside 0..2 is not leaderboard data, so the game treats it as a failed fetch.
  for (const char* target : {"/tollix/getscores.php?tb=3", "/tollix/getscores.php?tb=x",
                             "/tollix/getscores.php?tb=", "/tollix/getscores.php"}) {
    auto res = server.client()->Get(target);
    ASSERT_TRUE(res) << target;
    EXPECT_NE(res->body.substr(0, 1), "|") << target;
  }
}

TEST(LeaderboardHttp, EveryRefusalStoresNothingAnswersNoZeroAndIsLogged) {
  ServerProcess server;
  ASSERT_TRUE(server.start());
  const std::string cs = std::to_string(tollix_check_value(TOLLIX_DEFAULT_CHECK_KEY, 0, "Ann", 250, 3));
  // The two cases above a bound carry a check value made for their own numbers, so the bound is
  // the one thing left to refuse them.
  const auto valid_cs = [](long long s, long long e) {
    return std::to_string(tollix_check_value(TOLLIX_DEFAULT_CHECK_KEY, 0, "Ann", s, e));
  };
  std::string long_name;
  // Each %C3%B1 is one character in two bytes: 21 of them are 42 bytes but one character over the
  // limit of 20.
  for (int i = 0; i < 21; ++i) long_name += "%C3%B1";
  // Many of these bodies carry the check value made for Ann, 250 and 3 while another field is
  // changed, so the value is wrong for them too. The expected reason therefore also fixes the
  // order of the checks: a malformed table, score, extra or name is reported before a wrong check
  // value.
  const std::pair<std::string, std::string> cases[] = {
      {"name=Ann&score=250&ex=3&cs=12345&tb=0", "wrong check value"},
      {"name=Ann&score=250&ex=3&cs=" + cs + "&tb=4", "table is not 0, 1, 2 or 3"},
      {"name=Ann&score=250.5&ex=3&cs=" + cs + "&tb=0", "score is not a whole number"},
      {"name=Ann&score=-250&ex=3&cs=" + cs + "&tb=0", "score is negative"},
      {"name=Ann&score=10000001&ex=3&cs=" + valid_cs(10000001, 3) + "&tb=0", "score above the bound 10000000"},
      {"name=Ann&score=250&ex=3.7&cs=" + cs + "&tb=0", "extra is not a whole number"},
      {"name=Ann&score=250&ex=100001&cs=" + valid_cs(250, 100001) + "&tb=0", "extra above the bound 100000"},
      {"name=" + long_name + "&score=250&ex=3&cs=" + cs + "&tb=0", "name longer than 20 characters"},
      {"name=a%7Cb&score=250&ex=3&cs=" + cs + "&tb=0", "name holds \"|\""},
      {"name=a%09b&score=250&ex=3&cs=" + cs + "&tb=0", "name holds a control character"},
      {"name=a%0Ab&score=250&ex=3&cs=" + cs + "&tb=0", "name holds a control character"},
      {"name=%FF&score=250&ex=3&cs=" + cs + "&tb=0", "name is not valid UTF-8"},
      {"name=a%E2%80%AEb&score=250&ex=3&cs=" + cs + "&tb=0", "name holds an invisible format character"},
      {"name=%zz&score=250&ex=3&cs=" + cs + "&tb=0", "malformed form body"},
      {"name=Ann&score=250&ex=3&tb=0", "field \"cs\" missing"},
      {"name=" + std::string(100000, 'a') + "&score=250&ex=3&cs=" + cs + "&tb=0", "body over 98304 bytes"},
  };
  for (const auto& [body, reason] : cases) {
    const auto [status, answer] = post(server, body);
    EXPECT_NE(status, 200) << reason;
    // An accepted upload is answered "0", so a refusal may not hold that character anywhere, not
    // even inside a number.
    EXPECT_EQ(answer.find('0'), std::string::npos) << reason << ": " << answer;
    // The reason is quoted by the server's own log_quote, so reasons that contain quotes
    // themselves, such as the one about "|", are searched for in their escaped form.
    EXPECT_NE(server.log().find("reason=" + tollix_server::log_quote(reason)), std::string::npos) << reason;
  }
  for (int t = 0; t < 3; ++t) EXPECT_EQ(fetch(server, t), "|") << t;
  std::string listing;
  // The list command reads the database itself, so the bare header line shows that nothing was
  // stored, not merely that nothing is served.
  ASSERT_EQ(run_server_command({"list", "--table", "0", "--db", server.db()}, listing), 0);
  EXPECT_EQ(listing, "rank\tid\tscore\textra\tname\n");
}

TEST(LeaderboardHttp, NamesAreStoredAndReturnedExactly) {
  ServerProcess server;
  ASSERT_TRUE(server.start());
  // Each pair holds the form-encoded name and the bytes expected back. The literal with the
  // accented letters is split before "and" because a C++ hex escape swallows any hex digits that
  // follow it, and "a" is one.
  const std::pair<const char*, const char*> names[] = {
      {"%27%3BDROP+TABLE+results", "';DROP TABLE results"},
      {"x%27+OR+%271%27%3D%271", "x' OR '1'='1"},
      {"Ann+Lee", "Ann Lee"},
      {"Ann%20Lee", "Ann Lee"},
      {"a%22b%5C", "a\"b\\"},
      {"100%25+%26+x%3Dy", "100% & x=y"},
      {"%25%27%22%3B%2A%3F%5F", "%'\";*?_"},
      {"%C3%B1and%C3%BA+%E2%82%AC", "\xC3\xB1" "and\xC3\xBA \xE2\x82\xAC"},
      {"%231+%5C%23", "#1 \\#"},
      {"+", " "},
      {"", ""},
  };
  std::vector<std::string> expected;
  // Scores fall by one from 1000, so best first is also the order of upload and expected can be
  // compared as a plain list.
  long long score = 1000;
  for (const auto& [encoded, decoded] : names) {
    const auto [status, answer] = post(server, upload_body(encoded, score--, 2, 1));
    EXPECT_EQ(status, 200) << encoded;
    EXPECT_EQ(answer, "0") << encoded;
    expected.push_back(decoded);
  }
  EXPECT_EQ(names_of(fetch(server, 1)), expected);
  // The same from the database, not only from the cache.
  server.stop();
  ASSERT_TRUE(server.start());
  EXPECT_EQ(names_of(fetch(server, 1)), expected);
  EXPECT_EQ(fetch(server, 0), "|");
}

TEST(LeaderboardHttp, BestFirstAndEqualScoresInArrivalOrder) {
  ServerProcess server;
  ASSERT_TRUE(server.start());
  // B and D tie at 200, and A, C and F at 100, with other scores uploaded in between. Sorting by
  // score and then by arrival gives B, D, E, A, C, F.
  const std::pair<const char*, long long> uploads[] = {
      {"A", 100}, {"B", 200}, {"C", 100}, {"D", 200}, {"E", 150}, {"F", 100}};
  for (const auto& [name, score] : uploads) {
    ASSERT_EQ(post(server, upload_body(name, score, 7, 2)).second, "0") << name;
  }
  const std::string want = "|B|200|7|D|200|7|E|150|7|A|100|7|C|100|7|F|100|7";
  EXPECT_EQ(fetch(server, 2), want);
  server.stop();
  ASSERT_TRUE(server.start());
  EXPECT_EQ(fetch(server, 2), want) << "order read back from the database";
}

TEST(LeaderboardHttp, FetchHoldsTheBestHundred) {
  // A limit of 0 turns the rate limit off; otherwise this many quick uploads from one address
  // could be answered with 429.
  ServerProcess server({"--rate-limit", "0"});
  ASSERT_TRUE(server.start());
  auto client = server.client();
  // Each upload beats the ones before it, so it enters at the top, and from the 101st on a row
  // drops off the end. Scores 105 down to 6 remain and 1 to 5 are gone.
  for (int s = 1; s <= 105; ++s) {
    auto res = client->Post(kSave, upload_body("p" + std::to_string(s), s, s % 7, 0), kForm);
    ASSERT_TRUE(res && res->body == "0") << s;
  }
  const std::vector<Row> rows = parse_rows(fetch(server, 0));
  ASSERT_EQ(rows.size(), 100u);
  EXPECT_EQ(rows.front().name, "p105");
  EXPECT_EQ(rows.front().score, "105");
  EXPECT_EQ(rows.front().extra, std::to_string(105 % 7));
  EXPECT_EQ(rows.back().score, "6");
  EXPECT_EQ(fetch(server, 1), "|");
}

TEST(LeaderboardHttp, MoreThanTheRateLimitFromOneAddressIsRefused) {
  ServerProcess server({"--rate-limit", "3"});
  ASSERT_TRUE(server.start());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(post(server, upload_body("r", 10 + i, 0, 0)).second, "0") << i;
  // The fourth upload has the highest score, so it would lead the table if it were stored. The
  // fetch further down is still answered and shows three rows, so the limit holds uploads back but
  // not fetches.
  const auto [status, answer] = post(server, upload_body("r", 99, 0, 0));
  EXPECT_EQ(status, 429);
  EXPECT_EQ(answer.find('0'), std::string::npos);
  EXPECT_NE(server.log().find("reason=\"more than 3 uploads a minute from this address\""), std::string::npos);
  EXPECT_EQ(parse_rows(fetch(server, 0)).size(), 3u);
}

TEST(LeaderboardHttp, CheckKeyComesFromSettingAndIsNeverLogged) {
  const std::string key = "s3cret-Key-for-this-test";
  TempDir dir;
  const std::string key_file = dir.file("check-key");
  {
    // The temporary stream is closed at the end of this statement, so the key is in the file
    // before a server reads it.
    std::ofstream(key_file) << key << "\n";  // as `echo KEY > file` writes it
  }
  struct Setup {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> env;
  };
  // Where two sources are given, the command line must win: with "other" from the environment in
  // force, the upload signed with key would be refused.
  const Setup setups[] = {
      {"environment", {}, {"TOLLIX_CHECK_KEY=" + key}},
      {"--check-key", {"--check-key", key}, {}},
      {"--check-key over environment", {"--check-key", key}, {"TOLLIX_CHECK_KEY=other"}},
      {"--check-key-file", {"--check-key-file", key_file}, {}},
      {"--check-key-file over environment", {"--check-key-file", key_file}, {"TOLLIX_CHECK_KEY=other"}},
  };
  for (const Setup& s : setups) {
    ServerProcess server(s.args, {}, s.env);
    ASSERT_TRUE(server.start()) << s.what;
    // Signed with the bare key, so the file cases pass only if the line end is left out of the key
    // that was read.
    EXPECT_EQ(post(server, upload_body("k", 5, 0, 0, key)).second, "0") << s.what;
    EXPECT_EQ(post(server, upload_body("k", 6, 0, 0)).second, "refused") << s.what << ": default key";
    // The log is searched for something that must be absent, so the server is stopped first; a
    // line still waiting to be written could otherwise hide the key from the search.
    server.stop();
    EXPECT_EQ(server.log().find(key), std::string::npos) << s.what;
  }
}

TEST(LeaderboardHttp, RefusesToServeOnTheDevelopmentKeyOrAnUnreadableKeyFile) {
  TempDir dir;
  const std::string empty_file = dir.file("empty");
  // A lone line end is no key: once it is stripped nothing remains, which must be reported as an
  // empty file.
  std::ofstream(empty_file) << "\n";
  const std::string db = dir.file("scores.db");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> env;
    const char* said;
  };
  const Case cases[] = {
      {"no key at all", {}, {}, "--check-key-file FILE"},
      {"the development key set by hand", {}, {"TOLLIX_CHECK_KEY=" TOLLIX_DEFAULT_CHECK_KEY}, "--dev"},
      {"a key file that is not there", {"--check-key-file", dir.file("missing")}, {}, "cannot read"},
      {"an empty key file", {"--check-key-file", empty_file}, {}, "is empty"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--port", "0", "--db", db};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string out;
    std::string err;
    EXPECT_EQ(run_server_command(args, out, &err, c.env), 1) << c.what;
    EXPECT_NE(err.find(c.said), std::string::npos) << c.what << ": " << err;
    // The refusal has to come before the server announces its port, so no client can reach a
    // server running on such a key.
    EXPECT_EQ(err.find("listening"), std::string::npos) << c.what;
  }
  std::string out;
  // Two keys on one command line are a usage error with status 2, while the unusable keys above
  // give 1. The file named here is the empty one, so the conflict must be reported ahead of the
  // file's own fault.
  EXPECT_EQ(run_server_command({"--port", "0", "--db", db, "--check-key", "a", "--check-key-file", empty_file}, out),
            2)
      << "two keys";
}

// A key file is a small regular file holding a key worth the name; a path to
// anything else fails the start at once, and SIGTERM ends it whatever
// happens, since the signals are blocked only after the key is read.
TEST(LeaderboardHttp, KeyFileMustBeASmallRegularFileWithAKeyOfSixteenBytes) {
  TempDir dir;
  const std::string fifo = dir.file("fifo");
  // Opening a fifo for reading waits until some process opens it for writing, and here none does.
  // The kind of file must therefore be found out without a blocking open, or the start would hang.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string short_key = dir.file("short");
  // Fifteen characters and a line end make sixteen bytes on disk; the refusal shows that the line
  // end does not count towards the length.
  std::ofstream(short_key) << "fifteen-bytes-k\n";
  const std::string huge_key = dir.file("huge");
  std::ofstream(huge_key) << std::string(5000, 'k');
  const std::string good_key = dir.file("good");
  std::ofstream(good_key) << "sixteen-bytes-ok\n";
  struct Case {
    std::string path;
    int status;
    const char* said;
  };
  const Case cases[] = {
      {fifo, 1, "not a regular file"},
      {"/dev/zero", 1, "not a regular file"},
      {short_key, 1, "shorter than 16 bytes"},
      {huge_key, 1, "larger than 4096 bytes"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_EQ(run_server_command_or_stop({"--port", "0", "--db", dir.file("x.db"), "--check-key-file", c.path},
                                         5000, err),
              c.status)
        << c.path << ": " << err;
    EXPECT_NE(err.find(c.said), std::string::npos) << c.path << ": " << err;
  }
  ServerProcess server({"--check-key-file", good_key});
  EXPECT_TRUE(server.start()) << "sixteen bytes are enough";
}

// A captured upload's check value covers its table and name too: sent again
// under another name or to another table it is refused.
TEST(LeaderboardHttp, ACapturedCheckValuePassesForNoOtherNameOrTable) {
  ServerProcess server;
  ASSERT_TRUE(server.start());
  const std::string cs = std::to_string(tollix_check_value(TOLLIX_DEFAULT_CHECK_KEY, 0, "Ann", 250, 3));
  // The genuine upload goes first, which proves the value good, so the refusals below come from
  // the changed name or table.
  EXPECT_EQ(post(server, "name=Ann&score=250&ex=3&cs=" + cs + "&tb=0").second, "0");
  // "Ann+" decodes to Ann with a space at the end, and that single byte must already spoil the
  // check value.
  for (const std::string& forged : {"name=Mallory&score=250&ex=3&cs=" + cs + "&tb=0",
                                    "name=Ann&score=250&ex=3&cs=" + cs + "&tb=1",
                                    "name=Ann+&score=250&ex=3&cs=" + cs + "&tb=0"}) {
    EXPECT_EQ(post(server, forged), std::make_pair(403, std::string("refused"))) << forged;
  }
  EXPECT_EQ(fetch(server, 0), "|Ann|250|3");
  EXPECT_EQ(fetch(server, 1), "|");
}

// A retry after a lost answer, or a replay, is answered "0" (so the game
// stops sending it) but stored once, also across a restart; past the window,
// or with the window at 0, the same result is stored again.
TEST(LeaderboardHttp, AnIdenticalUploadWithinTheWindowIsStoredOnce) {
  ServerProcess server;  // the window of 10 minutes
  ASSERT_TRUE(server.start());
  const std::string body = upload_body("Ann", 250, 3, 1);
  EXPECT_EQ(post(server, body).second, "0");
  EXPECT_EQ(post(server, body).second, "0");
  EXPECT_EQ(post(server, upload_body("Ann", 250, 3, 2)).second, "0") << "another table is another result";
  EXPECT_EQ(post(server, upload_body("Ann", 250, 4, 1)).second, "0") << "another extra is another result";
  EXPECT_EQ(post(server, upload_body("Ann2", 250, 3, 1)).second, "0") << "another name is another result";
  server.stop();
  // A restart empties the server's memory, so the next repeat can be recognised only from what the
  // database holds.
  ASSERT_TRUE(server.start());
  EXPECT_EQ(post(server, body).second, "0");
  // All three rows tie at 250 and stand in order of arrival; the larger extra of the second does
  // not lift it above the first.
  EXPECT_EQ(fetch(server, 1), "|Ann|250|3|Ann|250|4|Ann2|250|3");
  EXPECT_EQ(fetch(server, 2), "|Ann|250|3");
  // The repeat's log line carries the id of the row stored by the first upload, which is 1 in a
  // fresh database.
  EXPECT_NE(server.log().find(" repeat=true id=1 "), std::string::npos);

  ServerProcess short_window({"--duplicate-window", "1"});
  ASSERT_TRUE(short_window.start());
  EXPECT_EQ(post(short_window, body).second, "0");
  // The window is one second; after 2.1 seconds the first upload is outside it even if ages are
  // counted in whole seconds.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  EXPECT_EQ(post(short_window, body).second, "0");
  EXPECT_EQ(fetch(short_window, 1), "|Ann|250|3|Ann|250|3") << "stored again once the window is past";

  ServerProcess every({"--duplicate-window", "0"});
  ASSERT_TRUE(every.start());
  for (int i = 0; i < 2; ++i) EXPECT_EQ(post(every, body).second, "0");
  EXPECT_EQ(fetch(every, 1), "|Ann|250|3|Ann|250|3");
}

}  // namespace
