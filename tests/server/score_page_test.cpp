// The web page of the online tables: its content, the escaping of names, its headers and its cache.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "score_page.h"
#include "server_process.h"

namespace {

using namespace tollix_test;

// Checks the page at two levels: the escaping and rendering functions called directly, and the
// page as a running server delivers it. The server tests upload results first and then fetch the
// page, looking for exact pieces of HTML. Uploaded names contain markup on purpose, so a name that
// reached the page unescaped would show up as a tag. The tests also cover the reply headers, the
// redirect to the page, and how the page follows changes in the database.
TEST(ScorePage, EscapesEveryCharacterThatCouldLeaveText) {
  const std::pair<const char*, const char*> cases[] = {
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"Tom & Jerry", "Tom &amp; Jerry"},
      {"\"a\" 'b'", "&quot;a&quot; &#39;b&#39;"},
      {"&amp;", "&amp;amp;"},
      {"Zo\xc3\xab", "Zo\xc3\xab"},
      {"", ""},
  };
  for (const auto& [name, escaped] : cases) EXPECT_EQ(tollix_server::html_escape(name), escaped) << name;
}

// Results in two of the three tables; names that would be markup.
void upload_sample(const ServerProcess& server) {
  auto client = server.client();
  const char* form = "application/x-www-form-urlencoded";
  const struct {
    // Already percent-encoded, since upload_body puts it into the form as it stands.
    const char* encoded_name;
    long long score;
    long long extra;
    // Tables 0 and 2 are filled and 1 stays empty, so the page also has to show its text for a
    // table without results.
    int table;
  } rows[] = {
      {"%3Cscript%3Ex()%3C%2Fscript%3E", 900, 14, 0},
      {"Tom+%26+Jerry", 700, 9, 0},
      {"%3Cimg+src%3Dx%3E", 500, 125, 2},
  };
  for (const auto& r : rows) {
    auto res = client->Post("/tollix/savescores.php?", upload_body(r.encoded_name, r.score, r.extra, r.table), form);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(res && res->body == "0") << r.encoded_name;
  }
}

TEST(ScorePage, ShowsEachTableWithNamesAsText) {
  ServerProcess server;
  ASSERT_TRUE(server.start());
  upload_sample(server);
  auto res = server.client()->Get("/tollix/");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(res->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
  const std::string& page = res->body;
  // The ranks follow the scores, 900 before 700. In the third table the extra value 125 is a time:
  // 2 * 60 + 5 seconds, shown as 02:05.
  for (const char* part : {
           "<h2>Classic</h2>", "<h2>Arcade</h2>", "<h2>Time attack</h2>",
           "<td class=\"rank\">1</td><td class=\"name\">&lt;script&gt;x()&lt;/script&gt;</td>"
           "<td class=\"num\">14</td><td class=\"num\">900</td>",
           "<td class=\"rank\">2</td><td class=\"name\">Tom &amp; Jerry</td>",
           "&lt;img src=x&gt;</td><td class=\"num\">02:05</td>",  // seconds as the game shows them
           "<p class=\"empty\">No results yet.</p>",  // Arcade
       }) {
    EXPECT_NE(page.find(part), std::string::npos) << part;
  }
  // The page uses no script or img element of its own, so either tag could only have come from a
  // name.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<img"), std::string::npos);

  auto css = server.client()->Get("/tollix/style.css");
  ASSERT_TRUE(css);
  EXPECT_EQ(css->status, 200);
  EXPECT_EQ(css->get_header_value("Content-Type"), "text/css; charset=utf-8");
  auto bare = server.client()->Get("/tollix");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->status, 301);
  EXPECT_EQ(bare->get_header_value("Location"), "/tollix/");
}

TEST(ScorePage, FollowsNewResultsAndTheOperatorsDeletes) {
  ServerProcess server;
  ASSERT_TRUE(server.start());
  auto client = server.client();
  const auto page = [&] {
    auto res = client->Get("/tollix/");
    return res ? res->body : "";
  };
  const std::string empty = page();
  // Two fetches with no change between them must match byte for byte, which the last comparison of
  // this test also depends on.
  EXPECT_EQ(page(), empty);
  ASSERT_EQ(client->Post("/tollix/savescores.php?", upload_body("Newcomer", 42, 3, 1), "application/x-www-form-urlencoded")
                ->body,
            "0");
  EXPECT_NE(page().find("Newcomer"), std::string::npos) << "an answer made before the result is not kept";
  std::string out;
  // A separate process deletes the row from the same database while the server runs. The database
  // is fresh, so the one upload has id 1.
  ASSERT_EQ(run_server_command({"delete-score", "1", "--db", server.db()}, out), 0);
  std::string after;
  // The server may notice the delete a little later, so the page is fetched up to 100 times, 50 ms
  // apart, about five seconds in all. The last page fetched stays in after for the comparison.
  for (int i = 0; i < 100 && (after = page()).find("Newcomer") != std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(after, empty);
}

// A verified result links to the browser game playing its recorded game back, when the game is served beside the
// page; the name goes into the link's fragment encoded, so no name can end the attribute or add to the fragment.
TEST(ScorePage, LinksVerifiedResultsToTheirReplayWhereTheGameIsServed) {
  std::array<std::vector<tollix_server::StoredResult>, tollix_server::kTableCount> tables;
  tollix_server::StoredResult r;
  r.id = 42;
  r.name = "Zo\xC3\xAB & \"Al\"#x";
  r.score = 900;
  r.verified = true;
  tables[0].push_back(r);
  r.id = 43;
  r.name = "Unverified";
  r.verified = false;
  tables[0].push_back(r);
  // In the name every byte that matters to a URL or to HTML is percent-encoded: the quote becomes
  // %22, & becomes %26 and # becomes %23. The & that separates the two parameters is the link's
  // own, so it is written &amp; as an attribute value requires.
  const std::string link = "<a class=\"watch\" href=\"/tollix/play/#replay=42&amp;name=Zo%C3%AB%20%26%20%22Al%22%23x\"";
  struct Case {
    bool game_link;
    int links;
  };
  for (const Case c : {Case{true, 1}, Case{false, 0}}) {
    const std::string page = tollix_server::render_score_page(tables, c.game_link);
    EXPECT_EQ(page.find(link) != std::string::npos, c.links == 1) << page;
    size_t n = 0;
    // Counts the links by searching again from one past each match. This catches a link on the
    // unverified result, which the search for the exact link would miss.
    for (size_t at = page.find("class=\"watch\""); at != std::string::npos; at = page.find("class=\"watch\"", at + 1)) ++n;
    EXPECT_EQ(n, size_t(c.links)) << "only the verified result, only beside the game";
  }
}

}  // namespace
