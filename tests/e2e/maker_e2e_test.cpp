// The maker's channel against the real tollix-server on loopback: the news message and the game count it serves
// from its maker file, shown as the message dialog and the badge of the maker's games button.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/service_options.h"
#include "engine/render/gfx.h"
#include "engine/platform/platform.h"
#include "engine/storage/storage.h"
#include "services/maker.h"
#include "base/settings_store.h"
#include "support/game_harness.h"
#include "support/service_process.h"


namespace {

#ifdef TOLLIX_SERVER_BIN

// The real service with a maker file of our own, on a free loopback port; stopped with the object.
class MakerService : public tx_test::ServiceProcess {
 public:
  explicit MakerService(const std::string& maker_file_text) : tx_test::ServiceProcess("maker-e2e", maker_file_text) {}
  std::string base() const { return url() + "/vorn/"; }
};

eng::Options against(const MakerService& s, const char* os, const char* lang) {
  eng::Options o;
  o.os = os;
  o.lang = lang;
  o.extra[tx::kMakerUrlOption] = s.base();
  o.http_wait = true;  // each frame waits for the answers: the run is repeatable
  o.http_timeout = 5;
  return o;
}

bool red_at(tx_test::GameHarness& h, double x, double y) {
  eng::Colour c;
  if (!h.w().gfx().read_pixel(int(x), int(y), c)) return false;
  return c.r > 200 && c.g < 80 && c.b < 80;
}

TEST(MakerE2E, MessageAndGameCountFromTheRealServiceShowTheDialogAndTheBadge) {
  MakerService s(
      "message_number = 3\ntimes_to_show = 2\ntext_spanish = hola\ntext_other = hello, visit http://example.com\n"
      "games_ios = 11\ngames_android = 9\n");
  ASSERT_GT(s.port(), 0);
  struct Case {
    const char* os;
    const char* lang;
    const char* shown;
    double games;
  };
  for (const Case& c : {Case{"android", "en", "hello, visit http://example.com", 9}, Case{"ios", "es", "hola", 11}}) {
    tx_test::GameHarness h(against(s, c.os, c.lang));
    h.start();
    h.run(3, true);
    EXPECT_EQ(h.w().count<tx::vornmess>(), 0) << c.os;
    EXPECT_EQ(h.w().count<tx::gamecounter>(), 0) << c.os;
    auto* dialog = h.w().first<tx::system_message>();
    ASSERT_NE(dialog, nullptr) << c.os;
    EXPECT_EQ(dialog->text, c.shown);
    // An address in a message is only text: nothing is opened.
    EXPECT_TRUE(h.w().platform().opened().empty()) << c.os;
    EXPECT_EQ(h.services().act_games, c.games) << c.os;
    EXPECT_EQ(h.services().prev_games, 5) << c.os;
    EXPECT_EQ(tx::load_setting(h.w(), "VORN", "last_mess", -1.0), 3) << c.os;
    EXPECT_EQ(tx::load_setting(h.w(), "VORN", "last_mess_count", -1.0), 1) << c.os;

    h.tap(h.w().view.w / 2, h.w().view.h / 2);  // closes the dialog
    EXPECT_EQ(h.w().count<tx::system_message>(), 0) << c.os;
    ASSERT_TRUE(h.run_until_scene("rm_menu")) << c.os;
    h.rt->run(60, true);
    auto* b = h.w().first<tx::mb_vorn>();
    ASSERT_NE(b, nullptr) << c.os;
    EXPECT_TRUE(red_at(h, b->x + 40 + 14, b->y - 40)) << c.os;
  }
}

#endif  // TOLLIX_SERVER_BIN

}  // namespace
