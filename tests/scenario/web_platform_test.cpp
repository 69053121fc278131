// The browser's platform kind: the game asks capabilities, so a page on a computer or a phone gets no exit
// button, store ads, rating prompt or reminders, shares through the page, and talks to its own origin.
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/capabilities.h"
#include "engine/platform/notifications_layer.h"
#include "engine/platform/platform.h"
#include "engine/storage/storage.h"
#include "scenario/services_fixture.h"
#include "scores/leaderboard.h"
#include "base/menu_pages.h"
#include "scores/scorelist.h"
#include "screens/menu_buttons.h"
#include "services/analytics.h"
#include "services/maker.h"
#include "services/screenshot.h"
#include "support/game_harness.h"
#include "screens/share_button.h"

namespace {

using namespace services_test;

// A page on a computer, or on a phone of 390 x 844 CSS pixels at 3 device pixels each.
eng::Options web(bool handheld) {
  eng::Options o = on("web");
  o.handheld = handheld;
  // A computer's page keeps the display size that on() sets; only the handheld gets 390 * 3 = 1170
  // by 844 * 3 = 2532.
  if (handheld) {
    o.display_w = 1170;
    o.display_h = 2532;
  }
  return o;
}

TEST(WebPlatform, MainPageHasNoExitAndNoStoreServices) {
  struct Case {
    const char* what;
    eng::Options o;
    bool handheld;
  };
  const Case cases[] = {{"computer", web(false), false}, {"phone", web(true), true}};
  for (const Case& c : cases) {
    Dir d;
    // The start on which a phone's store app asks for a rating.
    d.write("settings.ini", "[SETTINGS]\nversion=1\n[STATS]\nloads=19\n");
    // The stored count is 19, so this start is the twentieth. The file carries version=1 because a
    // file of another version would be dropped and the count would begin again at 1.
    GameHarness h(c.o, d.path);
    h.keep = true;
    to_menu(h);
    eng::World& w = h.w();
    EXPECT_EQ(w.count(tx::mb_exit), 0) << c.what;
    EXPECT_EQ(w.count<tx::rate_prompt>(), 0) << c.what;
    EXPECT_TRUE(w.platform().rating_prompts().empty()) << c.what;
    EXPECT_FALSE(w.platform().ads().set_up()) << c.what;
    EXPECT_TRUE(w.platform().notifications().pending().empty()) << c.what << ": no reminder a page could deliver";
    // The position is checked only if the button exists. In a view of 640 by 960 it would have to
    // stand at 580, 780.
    if (auto* rate = w.first<tx::mb_rate>()) {
      EXPECT_NEAR(rate->x, w.view.w - 60, 1e-9) << c.what << ": the rating button takes the exit's place";
      EXPECT_NEAR(rate->y, w.view.h - 180, 1e-9) << c.what;
    }
    if (c.handheld) {
      // About 2.16 for the phone against 1.5 for the computer, so the tolerance of 0.01 cannot
      // confuse the two shapes.
      EXPECT_NEAR(w.view.h / w.view.w, 2532.0 / 1170, 0.01) << "the view takes the phone's shape";
    } else {
      EXPECT_NEAR(w.view.h / w.view.w, 960.0 / 640, 0.01) << "a computer's page keeps the desktop's view";
    }
    const nlohmann::json dump = h.rt->dump();
    EXPECT_EQ(dump["device"]["platform"], "web");
    EXPECT_EQ(dump["device"]["capabilities"]["handheld"], c.handheld);
    // Both pages begin with the download kind; the next test sets the kind by hand to cover the
    // other one as well.
    EXPECT_EQ(dump["device"]["capabilities"]["share"], "download");
  }
}

TEST(WebPlatform, ShareHandsThePictureToThePage) {
  for (const eng::ShareKind kind : {eng::ShareKind::WebShare, eng::ShareKind::Download}) {
    GameHarness h(web(true));
    h.rt->device.caps.share = kind;
    std::string got_png, got_text;
    int calls = 0;
    // Stands in for the page's side of sharing and records what it is handed. The counter is there
    // to catch a picture handed over twice for one tap.
    h.w().platform().share().to_page = [&](const std::string& png, const std::string& text) {
      got_png = png;
      got_text = text;
      ++calls;
    };
    to_menu(h);
    // Not a real PNG: the test only asks that the file's bytes reach the page unchanged.
    const std::string picture = "png bytes";
    ASSERT_TRUE(eng::atomic_write(h.dir + "/screenshot.png", picture));
    // This score has to come back in the shared text, which is compared with share_text() for the
    // same 250.
    h.puzzle().score = 250;
    open_page(h, 5);
    settle(h);
    auto* b = h.w().first<tx::mb_share>();
    ASSERT_NE(b, nullptr);
    h.rt->tap(b->x, b->y, true);
    EXPECT_EQ(calls, 1) << eng::share_kind_name(kind);
    EXPECT_EQ(got_png, picture);
    EXPECT_EQ(got_text, tx::share_text(h.w(), 250));
    // The share is still recorded once, even though no file was saved for it.
    ASSERT_EQ(h.w().platform().share().shares().size(), 1u);
    EXPECT_TRUE(h.w().platform().share().shares()[0].saved_as.empty()) << "no copy in a pictures folder";
  }
}

TEST(WebPlatform, ServicesDefaultToThePageOrigin) {
  struct Case {
    const char* os;
    const char* option;  // --leaderboard-url and --maker-url, or none
    std::string leaderboard, maker;
  };
  // Without an option, a page uses its own origin, and the maker service gets /vorn/ added to it.
  // An address given as an option is taken as it stands, with nothing added. The desktop falls
  // back to the addresses set at build time.
  const Case cases[] = {
      {"web", nullptr, "https://play.example:8443", "https://play.example:8443/vorn/"},
      {"web", "http://127.0.0.1:9/", "http://127.0.0.1:9/", "http://127.0.0.1:9/"},
      {"desktop", nullptr, TOLLIX_LEADERBOARD_URL, TOLLIX_MAKER_URL},
  };
  for (const Case& c : cases) {
    eng::Options o = on(c.os);
    if (c.option) o.extra = {{"leaderboard-url", c.option}, {"maker-url", c.option}};
    GameHarness h(o);
    // Set for the desktop too, to show that it is ignored there. The game is never started here:
    // both functions work the address out from the options and the device when they are called.
    h.rt->device.page_origin = "https://play.example:8443";
    EXPECT_EQ(tx::leaderboard_base(h.w()), c.leaderboard) << c.os;
    EXPECT_EQ(tx::maker_base(h.w()), c.maker) << c.os;
  }
}

// An installed page has no address bar: its online list leads to the service's page of every table instead of
// offering a reset that does nothing there.
TEST(WebPlatform, OnlineListLeadsToTheTablesPage) {
  struct Case {
    const char* what;
    eng::Options o;
    std::string url;  // where the button leads; "" when there is none
  };
  eng::Options no_address = web(true);
  no_address.extra = {{"leaderboard-url", ""}};
  const Case cases[] = {
      {"computer's page", web(false), "https://play.example:8443/tollix/"},
      {"phone's page", web(true), "https://play.example:8443/tollix/"},
      {"page without a leaderboard address", no_address, ""},
      {"desktop", on("desktop"), ""},
  };
  for (const Case& c : cases) {
    GameHarness h(c.o);
    h.rt->device.page_origin = "https://play.example:8443";
    to_menu(h);
    open_page(h, tx::kPageScores);
    eng::World& w = h.w();
    auto* reset = w.first<tx::mb_reset_hiscores>();
    auto* all = w.first<tx::mb_all_tables>();
    ASSERT_NE(reset, nullptr) << c.what;
    // The button to the tables exists on each page platform, even where it has nowhere to lead;
    // the desktop has none at all.
    EXPECT_EQ(all != nullptr, w.device().caps.page) << c.what;
    // An instance's position is in room coordinates while a tap is relative to the view, so the
    // view's corner is taken off: with the view at 640, a button at 700 is tapped at 60. The
    // frames run afterwards let the tap take effect before anything is checked.
    auto tap = [&](const eng::Instance& i) {
      h.rt->tap(i.x - w.view.x, i.y - w.view.y, true);
      h.run(22, true);
      settle(h);
    };
    EXPECT_TRUE(reset->visible) << c.what << ": the local list keeps its reset";
    if (all) EXPECT_FALSE(all->visible) << c.what;
    h.scores().connected = 1;
    tx::mb_hiscores_select* online = nullptr;
    w.each<tx::mb_hiscores_select>([&](tx::mb_hiscores_select* b) {
      // Selector 1 is the online list and selector 0 the local one.
      if (b->number == 1) online = b;
    });
    ASSERT_NE(online, nullptr);
    tap(*online);
    ASSERT_EQ(w.first<tx::scorelist>()->list, 1) << c.what;
    // One more frame, so that the buttons can update their visibility after the list has changed.
    h.run(1, true);
    EXPECT_EQ(reset->visible, c.url.empty()) << c.what << ": the reset gives its place up";
    // The desktop ends here: it has no tables button, and its reset stayed visible.
    if (!all) continue;
    EXPECT_EQ(all->visible, !c.url.empty()) << c.what;
    EXPECT_EQ(all->url, c.url) << c.what;
    // Counted before the tap, so the checks below see only what this tap opened.
    const size_t opened = w.platform().opened().size();
    // On the page without an address this taps a hidden button, which must open nothing.
    tap(*all);
    if (c.url.empty()) {
      EXPECT_EQ(w.platform().opened().size(), opened) << c.what << ": nothing to open";
      continue;
    }
    ASSERT_EQ(w.platform().opened().size(), opened + 1) << c.what;
    EXPECT_EQ(w.platform().opened().back(), c.url) << c.what;
    EXPECT_EQ(h.g().current_menu, tx::kPageScores) << c.what << ": the game stays on its page";
    EXPECT_EQ(h.g().active, 1) << c.what;
    // Back on the local list, the reset is there again and the way out is not.
    w.each<tx::mb_hiscores_select>([&](tx::mb_hiscores_select* b) {
      if (b->number == 0) tap(*b);
    });
    // As above, visibility is checked only after a further frame.
    h.run(1, true);
    EXPECT_TRUE(reset->visible) << c.what;
    EXPECT_FALSE(all->visible) << c.what;
  }
}

}  // namespace
