// Tables by UTC day, ISO week and all time, the daily deal's table and rank.php, on both stores, with the
// service's clock stepped through days by a test clock file.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <random>
#include <thread>

#include "check_value.h"
#include "pg_cluster.h"
#include "server_process.h"
#include "utc_day.h"

namespace {

using namespace tollix_test;

// Starts the server on a chosen store, posts results over HTTP and compares its tables, ranks and
// players' page with expected answers. The parameterized tests run once for each store: SetUp
// picks the database, args() names a clock file, and set_clock rewrites that file so that results
// fall on chosen UTC days. The clock has to be written before the server starts and again before
// each request that belongs to another day. The two-node test at the end uses neither fixture nor
// clock file; it runs two servers on one PostgreSQL database and polls until they agree.
const char* const kForm = "application/x-www-form-urlencoded";

// Seconds since the epoch at 12:00 UTC: the day number times 86400 plus 43200, so 2027-01-04, day
// 20822, gives 1799064000. Noon is half a day from either midnight, so the result cannot slip into
// a neighbouring day. A date that does not parse fails the test but still returns a value.
int64_t noon_of(const char* date) {
  int64_t day = 0;
  EXPECT_TRUE(parse_iso_date(date, day)) << date;
  return day * 86400 + 12 * 3600;
}

// The check value covers the deal as well as name, score and extra, so changing one of them in the
// body alone would break the match. The name goes into both places as it is, so it must be one
// that needs no percent-encoding.
std::string daily_body(const std::string& name, long long score, long long extra, long long deal) {
  return "name=" + name + "&score=" + std::to_string(score) + "&ex=" + std::to_string(extra) + "&cs=" +
         std::to_string(tollix_daily_check_value(TOLLIX_DEFAULT_CHECK_KEY, deal, name, score, extra)) +
         "&tb=3&deal=" + std::to_string(deal);
}

// Joins the names in answer order with single spaces, so one string comparison checks both
// membership and order. No rows give an empty string; names used with it must not contain spaces.
std::string names_of(const std::string& body) {
  std::string out;
  for (const Row& r : parse_rows(body)) out += (out.empty() ? "" : " ") + r.name;
  return out;
}

// The parameter is the store's name. Each test gets a fixture of its own, and with it a new clock
// folder and a new database.
class SpanTables : public ::testing::TestWithParam<std::string> {
 protected:
  // For SQLite db_ stays empty, which makes ServerProcess create a database in its own folder. A
  // failed assertion here keeps the test body from running without a database.
  void SetUp() override {
    if (GetParam() == "sqlite") return;
    PgCluster& pg = PgCluster::shared();
    ASSERT_TRUE(pg.ok()) << pg.error();
    db_ = pg.fresh_database();
    ASSERT_FALSE(db_.empty()) << pg.error();
  }
  // Opening the file truncates the old time, and the temporary stream closes at the end of the
  // statement, so the new time is written out before the next request is sent.
  void set_clock(int64_t t) {
    std::ofstream(clock_.file("now")) << t << "\n";
  }
  // Names the same file that set_clock writes, which is how a server already running follows the
  // test from day to day.
  std::vector<std::string> args() { return {"--rate-limit", "0", "--test-clock", clock_.file("now")}; }

  // Outlives the server, which is a local of the test body, so the clock file is there for as long
  // as the server runs.
  TempDir clock_;
  std::string db_;
};

// One week and the first day of the next; every span and date answers its own results, best first, and the
// answers are the same once the service has read them back from its store.
TEST_P(SpanTables, EachSpanAndDateAnswersItsOwnResults) {
  set_clock(noon_of("2027-01-04"));
  ServerProcess server(args(), db_);
  ASSERT_TRUE(server.start()) << server.log();
  struct Upload {
    const char* date;
    const char* name;
    long long score;
    int table;      // 3: the daily deal's, of `deal`
    long long deal;
    int status;
  };
  // 2027-01-04 is a Monday, so the 10th closes that ISO week and the 11th opens the next. On the
  // 11th the deals of that day and of the day before are taken, while tomorrow's and one eight
  // days old get 400. The order of the rows matters too: it fixes the ids, and a later check
  // relies on a2 being the second.
  const Upload uploads[] = {
      {"2027-01-04", "a1", 500, 0, 0, 200},         {"2027-01-04", "a2", 300, 0, 0, 200},
      {"2027-01-04", "x", 50, 1, 0, 200},           {"2027-01-05", "b1", 400, 0, 0, 200},
      {"2027-01-10", "c1", 600, 0, 0, 200},         {"2027-01-10", "c2", 300, 0, 0, 200},  // ties a2, after it
      {"2027-01-11", "d1", 100, 0, 0, 200},         {"2027-01-11", "d2", 700, 0, 0, 200},
      {"2027-01-11", "y", 60, 1, 0, 200},           {"2027-01-11", "dd1", 900, 3, 20270111, 200},
      {"2027-01-11", "dd2", 800, 3, 20270111, 200}, {"2027-01-11", "late", 1000, 3, 20270110, 200},
      {"2027-01-11", "soon", 1, 3, 20270112, 400},  {"2027-01-11", "old", 1, 3, 20270103, 400},
  };
  // The rows are in date order, so the clock only moves forward here.
  for (const Upload& u : uploads) {
    set_clock(noon_of(u.date));
    auto res = server.client()->Post("/tollix/savescores.php",
                                     u.table == 3 ? daily_body(u.name, u.score, 0, u.deal)
                                                  : upload_body(u.name, u.score, 0, u.table),
                                     kForm);
    ASSERT_TRUE(res) << u.name;
    EXPECT_EQ(res->status, u.status) << u.name << ": " << res->body;
  }
  // The clock stands at the 11th when these are asked, so a span without a date means that day or
  // its week, and a date without a span means that day. The week of 2027-01-06 runs from the 4th
  // to the 10th: 600, 500, 400, then a2 before c2 at 300 because a2 came first.
  const std::pair<const char*, const char*> answers[] = {
      {"tb=0", "d2 c1 a1 b1 a2 c2 d1"},
      {"tb=0&span=all", "d2 c1 a1 b1 a2 c2 d1"},
      {"tb=0&span=day", "d2 d1"},
      {"tb=0&span=week", "d2 d1"},
      {"tb=0&span=day&date=2027-01-10", "c1 c2"},
      {"tb=0&date=2027-01-05", "b1"},
      {"tb=0&span=week&date=2027-01-06", "c1 a1 b1 a2 c2"},
      {"tb=0&span=day&date=2027-01-03", ""},
      {"tb=1&span=day", "y"},
      {"tb=1&span=week&date=2027-01-10", "x"},
      {"tb=2&span=week", ""},
      {"tb=3&deal=20270111", "dd1 dd2"},
      {"tb=3&deal=20270110", "late"},
      {"tb=3&date=2027-01-10&span=day", "late"},
  };
  // The first round asks the server that took the uploads; the stop and start at the end of the
  // loop make the second round ask one that had to load them from the store.
  for (int round = 0; round < 2; ++round) {
    auto client = server.client();
    for (const auto& [query, names] : answers) {
      auto res = client->Get(std::string("/tollix/getscores.php?") + query);
      ASSERT_TRUE(res && res->status == 200) << query;
      EXPECT_EQ(names_of(res->body), names) << query << (round ? " after a restart" : "");
    }
    // The fetch the game makes keeps its answer byte for byte; span=all gives the same bytes.
    EXPECT_EQ(client->Get("/tollix/getscores.php?tb=0")->body, "|d2|700|0|c1|600|0|a1|500|0|b1|400|0|a2|300|0|c2|300|0|d1|100|0");
    EXPECT_EQ(client->Get("/tollix/getscores.php?tb=0&span=all")->body,
              client->Get("/tollix/getscores.php?tb=0")->body);
    // As if stored now: after the six with a score of at least 300; five above it and the one it pushes down.
    auto rank = nlohmann::json::parse(client->Get("/tollix/rank.php?tb=0&span=all&score=300")->body);
    // The scores 700, 600, 500, 400, 300 and 300 are ahead, which makes the asked score seventh.
    // It is not stored, so "of" counts just the seven results that are.
    EXPECT_EQ(rank["rank"], 7);
    EXPECT_EQ(rank["of"], 7);
    ASSERT_EQ(rank["around"].size(), 6u);
    EXPECT_EQ(rank["around"][0]["name"], "c1");
    EXPECT_EQ(rank["around"][0]["rank"], 2);
    EXPECT_EQ(rank["around"][5]["name"], "d1");
    // In that week 600 and 500 beat 450, so it would be third; the week holds five results.
    rank = nlohmann::json::parse(client->Get("/tollix/rank.php?tb=0&span=week&date=2027-01-06&score=450")->body);
    EXPECT_EQ(rank["rank"], 3);
    EXPECT_EQ(rank["of"], 5);
    // A stored result by id (a2 was stored second) ranks in its own week unless a date is given.
    rank = nlohmann::json::parse(client->Get("/tollix/rank.php?tb=0&span=week&id=2")->body);
    // Ahead of a2 in its week are 600, 500 and 400. With only three ahead the surrounding rows
    // begin at rank 1, which puts a2 itself at index 3.
    EXPECT_EQ(rank["rank"], 4);
    EXPECT_EQ(rank["of"], 5);
    EXPECT_EQ(rank["around"][3]["name"], "a2");
    // The id exists, but a2 was stored on the 4th and so has no place in the table of the 11th.
    EXPECT_EQ(client->Get("/tollix/rank.php?tb=0&span=day&id=2&date=2027-01-11")->status, 404);
    // Only dd1 with 900 is ahead of 850. The result for the previous day's deal was stored on the
    // same day with 1000, yet it does not count here.
    rank = nlohmann::json::parse(client->Get("/tollix/rank.php?tb=3&deal=20270111&score=850")->body);
    EXPECT_EQ(rank["rank"], 2);
    EXPECT_EQ(rank["of"], 2);
    server.stop();
    ASSERT_TRUE(server.start()) << server.log();
  }
}

TEST_P(SpanTables, MistakesAreRefusedWithTheirReason) {
  // Makes 2027-01-12 the first date in the future, for date and deal alike.
  set_clock(noon_of("2027-01-11"));
  ServerProcess server(args(), db_);
  ASSERT_TRUE(server.start()) << server.log();
  // Bodies are compared whole, so rewording a reason in the server means changing it here.
  // 2027-02-30 has the right shape but is no day of the calendar, and 1999-12-31 is a real day
  // that is refused all the same.
  const std::pair<const char*, const char*> refused[] = {
      {"/tollix/getscores.php?tb=0&span=month", "span is not day, week or all"},
      {"/tollix/getscores.php?tb=0&date=2027-02-30", "date is not a day as YYYY-MM-DD"},
      {"/tollix/getscores.php?tb=0&date=1999-12-31", "date is not a day as YYYY-MM-DD"},
      {"/tollix/getscores.php?tb=0&date=27-01-11", "date is not a day as YYYY-MM-DD"},
      {"/tollix/getscores.php?tb=0&date=2027-01-12", "date in the future"},
      {"/tollix/getscores.php?tb=0&span=all&date=2027-01-05", "span=all takes no date"},
      {"/tollix/getscores.php?tb=3", "the daily table needs deal=YYYYMMDD or date=YYYY-MM-DD"},
      {"/tollix/getscores.php?tb=3&span=week&deal=20270111", "the daily table keeps one table per deal"},
      {"/tollix/getscores.php?tb=3&deal=20270112", "date in the future"},
      {"/tollix/getscores.php?tb=3&deal=2027011", "deal is not a date as YYYYMMDD"},
      {"/tollix/getscores.php?tb=3&deal=20270111&date=2027-01-11", "give deal or date, not both"},
      {"/tollix/getscores.php?tb=0&deal=20270111", "deal given for a table without deals"},
      {"/tollix/getscores.php?tb=5&span=day", "no such table"},
      {"/tollix/rank.php?tb=9&score=1", "no such table"},
      {"/tollix/rank.php?score=1", "no such table"},
      {"/tollix/rank.php?tb=0&span=day", "give score=S or id=ID"},
      {"/tollix/rank.php?tb=0&score=1&id=1", "give score=S or id=ID"},
      {"/tollix/rank.php?tb=0&score=abc", "score is not a whole number"},
      {"/tollix/rank.php?tb=0&id=-4", "id is not a whole number"},
  };
  auto client = server.client();
  for (const auto& [target, reason] : refused) {
    auto res = client->Get(target);
    ASSERT_TRUE(res) << target;
    EXPECT_EQ(res->status, 400) << target;
    EXPECT_EQ(res->body, reason) << target;
  }
  // A well-formed id that no result has is not a mistake in the request, so it gets 404 and not
  // 400.
  EXPECT_EQ(client->Get("/tollix/rank.php?tb=0&id=12345")->status, 404);
  // An empty table ranks anyone first of none.
  EXPECT_EQ(client->Get("/tollix/rank.php?tb=2&span=day&score=5")->body, "{\"rank\":1,\"of\":0,\"around\":[]}");
}

// Ranks over three days of results with many equal scores, against a count over the same results.
TEST_P(SpanTables, RanksMatchACountOverTheResults) {
  ServerProcess server(args(), db_);
  // The first two days share an ISO week and the third starts another, so day, week and all time
  // each select a different set.
  const char* const days[] = {"2027-01-09", "2027-01-10", "2027-01-11"};  // Saturday, Sunday, Monday
  set_clock(noon_of(days[0]));
  ASSERT_TRUE(server.start()) << server.log();
  struct Stored {
    int day;
    long long score;
    long long id;
  };
  std::vector<Stored> stored;
  // A fixed seed gives the same scores on every run.
  std::mt19937 rng(7);
  for (int i = 0; i < 240; ++i) {
    const int d = i / 80;
    set_clock(noon_of(days[d]));
    // Twelve possible scores, 0 to 110 in steps of 10, over 80 results a day make ties certain.
    const long long score = 10 * (rng() % 12);
    ASSERT_EQ(server.client()->Post("/tollix/savescores.php", upload_body("p" + std::to_string(i), score, i, 1), kForm)->body, "0");
    // In a new database, with one upload at a time, ids count up from 1, so upload i has id i + 1
    // and the name "p" followed by i. The checks below turn ids back into names that way.
    stored.push_back({d, score, i + 1});
  }
  // Brute force: the results of a span in leaderboard order.
  const auto span_of = [&](const char* span, int day) {
    std::vector<Stored> in;
    for (const Stored& s : stored) {
      // Days 0 and 1 are both "not 2" and so compare equal, which puts Saturday and Sunday
      // together and leaves Monday alone.
      const bool same_week = (day == 2) == (s.day == 2);
      if (std::string(span) == "all" || (std::string(span) == "day" && s.day == day) ||
          (std::string(span) == "week" && same_week)) {
        in.push_back(s);
      }
    }
    // The sort must be stable: equal scores keep their upload order, as the leaderboard does.
    std::stable_sort(in.begin(), in.end(), [](const Stored& a, const Stored& b) { return a.score > b.score; });
    return in;
  };
  auto client = server.client();
  for (const char* span : {"day", "week", "all"}) {
    for (int day = 0; day < 3; ++day) {
      const std::vector<Stored> in = span_of(span, day);
      // The server refuses a date together with span=all, so none is sent for it.
      const std::string date = std::string(span) == "all" ? "" : std::string("&date=") + days[day];
      // The lowest score, one between two steps, one that ties, the highest, and one above them
      // all.
      for (long long score : {0LL, 55LL, 60LL, 110LL, 200LL}) {
        // Equal scores count as ahead, because a result stored now would come after them.
        const auto ahead = std::count_if(in.begin(), in.end(), [&](const Stored& s) { return s.score >= score; });
        const std::string target =
            "/tollix/rank.php?tb=1&span=" + std::string(span) + date + "&score=" + std::to_string(score);
        const auto j = nlohmann::json::parse(client->Get(target)->body);
        EXPECT_EQ(j["rank"], ahead + 1) << target;
        EXPECT_EQ(j["of"], in.size()) << target;
        // Up to five rows before the asked place and five from it on, cut at the ends of the
        // table. With 100 of 240 ahead, the rows run from index 95 to 104, ten in all; with 3
        // ahead, from 0 to 7, eight in all.
        const size_t first = ahead >= 5 ? ahead - 5 : 0;
        ASSERT_EQ(j["around"].size(), std::min(in.size(), size_t(ahead) + 5) - first) << target;
        for (size_t k = 0; k < j["around"].size(); ++k) {
          EXPECT_EQ(j["around"][k]["rank"], first + k + 1) << target;
          EXPECT_EQ(j["around"][k]["name"], "p" + std::to_string(in[first + k].id - 1)) << target;
        }
      }
      // Every stored result of the span by id: its place in the brute-force order.
      for (size_t k = 0; k < in.size(); k += 7) {
        // The loop samples places 0, 7, 14 and so on, which keeps the number of requests down.
        const std::string target =
            "/tollix/rank.php?tb=1&span=" + std::string(span) + date + "&id=" + std::to_string(in[k].id);
        const auto j = nlohmann::json::parse(client->Get(target)->body);
        EXPECT_EQ(j["rank"], k + 1) << target;
      }
    }
  }
}

// The players' page: today and this week beside all time, the daily deal's table with its date, and the
// search box's answer for a name (escaped, as every name on the page is).
TEST_P(SpanTables, ThePageShowsTheSpansTheDailyTableAndANamesRanks) {
  set_clock(noon_of("2027-01-06"));
  ServerProcess server(args(), db_);
  ASSERT_TRUE(server.start()) << server.log();
  auto client = server.client();
  set_clock(noon_of("2027-01-05"));
  // The name is sent percent-encoded and is stored as Old<b>, so the page has something to escape.
  ASSERT_EQ(client->Post("/tollix/savescores.php", upload_body("Old%3Cb%3E", 900, 0, 0), kForm)->body, "0");
  set_clock(noon_of("2027-01-06"));
  ASSERT_EQ(client->Post("/tollix/savescores.php", upload_body("Ann", 500, 0, 0), kForm)->body, "0");
  ASSERT_EQ(client->Post("/tollix/savescores.php", daily_body("Dealer", 640, 3, 20270106), kForm)->body, "0");
  auto page = client->Get("/tollix/");
  ASSERT_TRUE(page && page->status == 200);
  EXPECT_NE(page->get_header_value("Content-Security-Policy").find("form-action 'self'"), std::string::npos);
  const std::string& html = page->body;
  // Each search starts where the one before it ended, so the headings must come in this order. A
  // missing one yields npos, and a search from npos finds nothing, so checking the last position
  // covers all four.
  const size_t classic = html.find("<h2>Classic</h2>"), today = html.find("<h3>Today</h3>", classic),
               week = html.find("<h3>This week</h3>", today), all = html.find("<h3>All time</h3>", week);
  ASSERT_NE(all, std::string::npos) << html;
  // Today holds Ann only; the week and all time hold yesterday's result as well, first.
  EXPECT_EQ(html.find("Old&lt;b&gt;", today), html.find("Old&lt;b&gt;", week));
  // Also fails when Ann is missing, since npos is greater than any position.
  EXPECT_LT(html.find("Ann", today), week);
  EXPECT_NE(html.find("<h2>Daily deal of 2027-01-06</h2>"), std::string::npos);
  EXPECT_NE(html.find("Dealer"), std::string::npos);
  EXPECT_NE(html.find("<form method=\"get\" action=\"/tollix/\">"), std::string::npos);

  // Ann is alone today, but yesterday's 900 is ahead of her 500 in the week and in all time.
  const std::string found = client->Get("/tollix/?name=Ann")->body;
  EXPECT_NE(found.find("Ann: Classic #1 of 1 today, Classic #2 of 2 this week, Classic #2 of 2 all time"),
            std::string::npos) << found;
  // The week follows directly after the name, so a player without a result today gets no entry for
  // today.
  EXPECT_NE(client->Get("/tollix/?name=Old%3Cb%3E")->body.find("Old&lt;b&gt;: Classic #1 of 2 this week"),
            std::string::npos);
  EXPECT_NE(client->Get("/tollix/?name=Nobody")->body.find("Nobody: no results shown in any table"),
            std::string::npos);
}

// Two nodes on one PostgreSQL database: what one stores, or an operator hides, the other's spans and ranks show.
TEST(SpanTablesTwoNodes, EachNodeShowsWhatTheOtherStored) {
  PgCluster& pg = PgCluster::shared();
  ASSERT_TRUE(pg.ok()) << pg.error();
  const std::string db = pg.fresh_database();
  ASSERT_FALSE(db.empty()) << pg.error();
  // Without a clock file both nodes use the real time, so the requests below give no date.
  ServerProcess a({"--rate-limit", "0"}, db), b({"--rate-limit", "0"}, db);
  ASSERT_TRUE(a.start()) << a.log();
  ASSERT_TRUE(b.start()) << b.log();
  // Asks for the rank of a score only to read "of", the number of results that node counts in
  // today's table 2.
  const auto of_on = [](const ServerProcess& s) {
    return nlohmann::json::parse(s.client()->Get("/tollix/rank.php?tb=2&span=day&score=1")->body)["of"].get<int>();
  };
  // Polls up to 200 times, 50 ms apart, so it waits about ten seconds at most. It then asks once
  // more and returns that number, so a failed check prints what the node really answered.
  const auto eventually = [&](const ServerProcess& s, int want) {
    for (int i = 0; i < 200 && of_on(s) != want; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return of_on(s);
  };
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(a.client()->Post("/tollix/savescores.php", upload_body("a" + std::to_string(i), 10 + i, 0, 2), kForm)->body, "0");
  }
  ASSERT_EQ(b.client()->Post("/tollix/savescores.php", upload_body("b", 99, 0, 2), kForm)->body, "0");
  EXPECT_EQ(eventually(b, 4), 4);
  EXPECT_EQ(eventually(a, 4), 4);
  EXPECT_EQ(names_of(a.client()->Get("/tollix/getscores.php?tb=2&span=week")->body), "b a2 a1 a0");
  std::string out, err;
  // The command is a process of its own working on the shared database while both nodes run, so
  // each of them has to learn of the change from outside, even b, which stored the result.
  ASSERT_EQ(run_server_command({"hide-name", "b", "--db", db}, out, &err), 0) << out << err;
  EXPECT_EQ(eventually(a, 3), 3);
  EXPECT_EQ(eventually(b, 3), 3);
}

// The parameter doubles as the test's suffix, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothStores, SpanTables, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
