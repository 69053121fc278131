// The tables' web page in a real browser (headless Chromium): names stay text, and screenshots at a phone's and
// a desktop's size are left in the build folder to be looked at.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "server_process.h"

// Starts a real server, fills its three tables over HTTP and lets headless Chromium load the score
// page. The first run dumps the parsed DOM, which shows whether an uploaded name became an element
// or stayed text. Two more runs take screenshots, whose size is read back from the PNG header. The
// server has to stay up through all the runs, since each one loads the page from it again.
extern char** environ;

namespace {

using namespace tollix_test;

// Runs Chromium headless (found on PATH) with `args` after its usual flags,
// stdout to `out_path`; its exit status, -1 when it could not run.
int run_chromium(const TempDir& profile, const std::vector<std::string>& args, const std::string& out_path) {
  // The timeout command ends a browser that hangs for 90 seconds and then exits with 124, so the
  // caller sees a failure instead of waiting for good.
  std::vector<std::string> full = {"timeout", "90", "chromium", "--headless", "--disable-gpu",
                                   "--disable-background-networking", "--disable-component-update",
                                   "--no-first-run", "--disable-sync", "--hide-scrollbars",
                                   "--user-data-dir=" + profile.path()};
  if (geteuid() == 0) full.push_back("--no-sandbox");  // the sandbox refuses to run as root
  full.insert(full.end(), args.begin(), args.end());
  // These pointers lead into the strings of full, so full must not grow or change from here until
  // the spawn. The null entry marks the end of the list.
  std::vector<char*> argv;
  for (std::string& a : full) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (out_path + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Width and height from a PNG's header, or 0 x 0.
std::pair<uint32_t, uint32_t> png_size(const std::string& png) {
  // 24 bytes are the 8-byte signature, the chunk's length and type of 4 bytes each, then width and
  // height. The letters PNG start at index 1, after a non-letter byte.
  if (png.size() < 24 || png.compare(1, 3, "PNG") != 0) return {0, 0};
  // Each byte goes through uint8_t because char may be signed, and a byte such as 0x86 would then
  // spread its sign over the upper bits. Bytes 0, 0, 1, 0x86 give 256 + 134 = 390.
  const auto be32 = [&](size_t at) {
    return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
           (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
  };
  return {be32(16), be32(20)};
}

void fill_tables(const ServerProcess& server) {
  auto client = server.client();
  const char* names[] = {"Mara",        "%3Cscript%3Ex()%3C%2Fscript%3E", "J%C3%BCrgen", "Tom+%26+Jerry",
                         "Zo%C3%AB",     "AAAAAAAAAAAAAAAAAAAA",                "Ana+Luc%C3%ADa", "%CE%A3%CE%BF%CF%86%CE%AF%CE%B1",
                         "Kees",        "Sam"};
  int n = 0;
  for (int table = 0; table < 3; ++table) {
    for (const char* name : names) {
      // n runs on across the tables, but with ten names n % 10 is still the name's position.
      // Scores fall from 9800 for the first name in table 0 to 9800 - 6579 - 74 = 3147 for the
      // last in table 2.
      const long long score = 9800 - 731 * (n % 10) - 37 * table;
      const long long extra = table == 2 ? 95 + 13 * (n % 10) : 3 + (n % 10);
      auto res = client->Post("/tollix/savescores.php?", upload_body(name, score, extra, table),
                              "application/x-www-form-urlencoded");
      ASSERT_TRUE(res && res->body == "0") << name;
      ++n;
    }
  }
}

TEST(ScorePageInBrowser, NamesStayTextAndThePageFitsPhoneAndDesktop) {
  ServerProcess server;
  ASSERT_TRUE(server.start());
  fill_tables(server);
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/tollix/";
  TempDir work;

  TempDir profile;
  ASSERT_EQ(run_chromium(profile, {"--dump-dom", url}, work.file("dom.html")), 0)
      << read_all(work.file("dom.html.err"));
  const std::string dom = read_all(work.file("dom.html"));
  EXPECT_NE(dom.find("<h2>Time attack</h2>"), std::string::npos) << dom;
  // The dump writes the parsed tree back as HTML, so a name held as text comes out with its angle
  // brackets escaped again, while a real element would show as a tag.
  EXPECT_NE(dom.find("&lt;script&gt;x()&lt;/script&gt;"), std::string::npos) << "shown as text";
  EXPECT_EQ(dom.find("<script"), std::string::npos) << "never an element";

  const std::string shots = TOLLIX_SCREENSHOT_DIR;
  std::filesystem::create_directories(shots);
  const struct {
    const char* name;
    uint32_t width;
    uint32_t height;
  } sizes[] = {{"score-page-phone.png", 390, 1600}, {"score-page-desktop.png", 1366, 1000}};
  for (const auto& s : sizes) {
    TempDir fresh_profile;
    const std::string file = shots + "/" + s.name;
    // A picture left by an earlier run would otherwise pass the checks below even if the browser
    // wrote nothing this time.
    std::filesystem::remove(file);
    ASSERT_EQ(run_chromium(fresh_profile,
                           {"--window-size=" + std::to_string(s.width) + "," + std::to_string(s.height),
                            "--screenshot=" + file, url},
                           work.file("shot.txt")),
              0)
        << read_all(work.file("shot.txt.err"));
    const std::string png = read_all(file);
    EXPECT_EQ(png_size(png), std::make_pair(s.width, s.height)) << file;
    EXPECT_GT(png.size(), 20000u) << file << ": a page with text, not a blank one";
  }
}

}  // namespace
