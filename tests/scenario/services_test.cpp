// Platform services in the headless game: player id, reminder, rating prompt and button, addresses, sharing,
// developer screenshots, the modal overlays and the ad calls of the menus.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/gfx.h"
#include "engine/platform/platform.h"
#include "kit/transitions.h"
#include "services/addresses.h"
#include "services/ads.h"
#include "services/analytics.h"
#include "services/maker.h"
#include "services/screenshot.h"
#include "base/messages.h"
#include "base/settings_store.h"
#include "scenario/services_fixture.h"
#include "support/game_harness.h"
#include "screens/menu_play.h"
#include "screens/menu_buttons.h"
#include "screens/share_button.h"

namespace {

using namespace services_test;

// Reads one JSON object per line. With no such file the result is empty; a line that does not
// parse throws, which fails the test.
std::vector<nlohmann::json> analytics_lines(const std::string& dir) {
  std::vector<nlohmann::json> out;
  std::ifstream in(dir + "/analytics.jsonl");
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
  return out;
}

TEST(Services, PlayerIdIsDrawnOnceAndKeptAcrossStarts) {
  struct Case {
    const char* stored;  // settings file before the first start ("" for none)
    bool expect_zero;
  };
  // In the second case the stored id is 0, a valid draw. It has to be kept, so a start must tell a
  // missing id from one that is zero.
  for (const Case& c : {Case{"", false}, Case{"[SETTINGS]\nversion=1\nplayerID=0\n", true}}) {
    Dir d;
    if (*c.stored) d.write("settings.ini", c.stored);
    double first = -1;
    for (unsigned long long seed : {1ull, 2ull}) {  // a second draw would give another number
      // The harness lives for one round of the loop, so the second start knows the first only
      // through the shared folder. keep leaves that folder to Dir, which removes it at the end.
      GameHarness h(on("desktop", seed), d.path);
      h.keep = true;
      h.start();
      // -1 marks that no start has run yet; an id is never negative, so the first round always
      // fills it in.
      if (first < 0) first = h.services().playerID;
      EXPECT_EQ(h.services().playerID, first) << c.stored;
    }
    EXPECT_GE(first, 0);
    EXPECT_LE(first, 90000000);
    if (c.expect_zero) {
      EXPECT_EQ(first, 0);
    }
    const auto lines = analytics_lines(d.path);
    int inits = 0, views = 0;
    for (const auto& l : lines) {
      // The type is tested first because the lines are const, and reading a key that a const
      // object lacks is not allowed. The && keeps category from being read on a screen view.
      if (l["type"] == "event" && l["category"] == "GameInit") {
        EXPECT_EQ(l["action"], "UserID:" + std::to_string(static_cast<long long>(first)));
        ++inits;
      }
      if (l["type"] == "screen_view" && l["screen"] == "Tollix_Android") ++views;
    }
    EXPECT_EQ(inits, 2);
    EXPECT_EQ(views, 2);
  }
}

// The second start must replace the first one's reminder, not add another, and must leave alone a
// notification that carries other data.
TEST(Services, TwoStartsLeaveExactlyOneReminderAWeekAfterTheSecond) {
  Dir d;
  {
    GameHarness h(on("android"), d.path);
    h.keep = true;
    h.start();
    // Scheduled an hour ahead, so it is still pending at the second start. The block's end closes
    // the first runtime before the second opens the folder.
    h.w().platform().notifications().schedule(double(std::time(nullptr)) + 3600, "Other", "not ours", "other");
  }
  // The clock is read on both sides of the start, and the reminder has to fall between the two
  // readings plus the delay. A slow start therefore cannot fail the test.
  const double before = double(std::time(nullptr));
  GameHarness h(on("android"), d.path);
  h.keep = true;
  h.start();
  const double after = double(std::time(nullptr));
  int reminders = 0, others = 0;
  for (const eng::Notification& n : h.w().platform().notifications().pending()) {
    if (n.data == tx::kReminderData) {
      ++reminders;
      EXPECT_GE(n.time, before + tx::kReminderDelay);
      EXPECT_LE(n.time, after + tx::kReminderDelay);
      EXPECT_EQ(n.title, "Tollix");
      EXPECT_EQ(n.body, tx::msg(h.w(), 9));
    }
    if (n.data == "other") ++others;
  }
  EXPECT_EQ(reminders, 1);
  EXPECT_EQ(others, 1);
}

// The first content is no JSON at all. The second is well formed, but its reminder has a time long
// past and must not count as the one still to come.
TEST(Services, UnreadableOrStalePendingListStillEndsWithOneReminder) {
  const char* files[] = {
      "{{{ not json",
      "{\"next_id\": 4, \"pending\": [{\"id\": 3, \"time\": 1, \"title\": \"Tollix\", \"data\": \"TX_reminder\"}]}",
  };
  for (const char* f : files) {
    Dir d;
    d.write("notifications.json", f);
    GameHarness h(on("android"), d.path);
    h.keep = true;
    h.start();
    const auto pending = h.w().platform().notifications().pending();
    ASSERT_EQ(pending.size(), 1u) << f;
    EXPECT_EQ(pending[0].data, tx::kReminderData);
    // One entry alone would not prove enough, since the stale reminder carries the same data; its
    // time of 1 fails this check.
    EXPECT_GT(pending[0].time, double(std::time(nullptr)));
  }
}

TEST(Services, DamagedPendingEntriesAreDroppedAndTheRestKept) {
  // Each entry but the first is damaged in one field; the start used to abort on the first.
  Dir d;
  // Counted from 0, entry 0 is whole and 1 to 8 each have one flaw: a title, id, body or data of
  // the wrong type, an id at the limit or below zero, a time in words, and a bare number. next_id
  // too is the largest long long, so counting on from it would overflow.
  d.write("notifications.json",
          "{\"next_id\": 9223372036854775807, \"pending\": ["
          "{\"id\": 2, \"time\": 4102444800, \"title\": \"T\", \"data\": \"other\"},"
          "{\"id\": 3, \"time\": 4102444800, \"title\": 7},"
          "{\"id\": \"4\", \"time\": 4102444800},"
          "{\"id\": 5, \"time\": 4102444800, \"body\": [\"x\"]},"
          "{\"id\": 6, \"time\": 4102444800, \"data\": null},"
          "{\"id\": 9223372036854775807, \"time\": 4102444800},"
          "{\"id\": -1, \"time\": 4102444800},"
          "{\"id\": 8, \"time\": \"soon\"},"
          "12]}");
  GameHarness h(on("android"), d.path);
  h.keep = true;
  h.start();
  int reminders = 0, others = 0;
  long long top = 0;
  for (const eng::Notification& n : h.w().platform().notifications().pending()) {
    // A comparison adds 0 or 1, so these are counts of matches. The title is checked as well, to
    // show that the sound entry came through whole.
    reminders += n.data == tx::kReminderData;
    others += n.data == "other" && n.title == "T";
    top = std::max(top, n.id);
  }
  EXPECT_EQ(reminders, 1);
  EXPECT_EQ(others, 1);
  EXPECT_LT(top, 100) << "a new id counted on from a damaged one";
  // The numbers in the log are positions in the list from 0, so the eight damaged entries report
  // as 1 to 8, whatever their ids are.
  for (int i = 1; i <= 8; ++i)
    EXPECT_TRUE(h.w().log().contains("Pending notification " + std::to_string(i) + " damaged; dropped.")) << i;
}

TEST(Services, RatingPromptOpensOnEveryTwentiethStartUntilRated) {
  struct Case {
    // The count stored before the start. The start itself adds one, so 19 means the twentieth
    // start and 20 the one after it.
    double loads_before;
    int rated;
    const char* os;
    bool prompt;
  };
  // The first three cases surround the twentieth start, and 39 shows that the prompt comes back at
  // the fortieth. The last two reach a prompt start but are held back, one by the rating and one
  // by the system.
  const Case cases[] = {
      {18, 0, "android", false}, {19, 0, "android", true},  {20, 0, "android", false},
      {39, 0, "ios", true},      {19, 1, "android", false}, {19, 0, "desktop", false},
  };
  for (const Case& c : cases) {
    Dir d;
    // Both files have to be in the folder before the harness starts, because loads and rated are
    // used during the start.
    d.write("settings.ini", "[SETTINGS]\nversion=1\n[STATS]\nloads=" + eng::number_text(c.loads_before) + "\n");
    d.write("inventory.json", "{\"rated\": " + std::to_string(c.rated) + ", \"version\": 1}");
    GameHarness h(on(c.os), d.path);
    h.keep = true;
    h.start();
    const std::string what = std::string(c.os) + " start " + eng::number_text(c.loads_before + 1);
    EXPECT_EQ(h.w().count<tx::rate_prompt>(), c.prompt ? 1 : 0) << what;
    const auto& prompts = h.w().platform().rating_prompts();
    // Fatal, since the checks below read prompts[0].
    ASSERT_EQ(prompts.size(), c.prompt ? 1u : 0u) << what;
    if (c.prompt) {
      EXPECT_EQ(prompts[0].question, tx::msg(h.w(), 5));
      EXPECT_EQ(prompts[0].accept, tx::msg(h.w(), 6));
      EXPECT_EQ(prompts[0].decline, tx::msg(h.w(), 7));
      EXPECT_EQ(prompts[0].url, std::string(c.os) == "ios" ? tx::kStoreIos : tx::kStoreAndroid);
    }
    // The event goes out on every system on a prompt start, shown or not.
    bool event = false;
    for (const auto& l : h.w().platform().analytics().sent())
      if (l["type"] == "event" && l["category"] == "game_action" && l["action"] == "show_rate_mess") event = true;
    // The system plays no part in this rule: the unrated desktop case sends the event at start 20
    // although no prompt opens, while a rated player gets neither.
    EXPECT_EQ(event, c.rated == 0 && int(c.loads_before + 1) % 20 == 0) << what;
  }
}

// All three answers close the prompt, and only accept opens the store. None records a rating, so
// the same player is asked again at start 40.
TEST(Services, RatingPromptAnswersNeverChangeRated) {
  struct Case {
    const char* what;
    int button;  // 0 accept, 1 decline, 2 the Back key
    bool opens;
  };
  for (const Case& c : {Case{"accept", 0, true}, Case{"decline", 1, false}, Case{"back", 2, false}}) {
    Dir d;
    // 19 stored starts make the coming one the twentieth, which opens the prompt without further
    // steps.
    d.write("settings.ini", "[SETTINGS]\nversion=1\n[STATS]\nloads=19\n");
    GameHarness h(on("android"), d.path);
    h.keep = true;
    h.start();
    auto* p = h.w().first<tx::rate_prompt>();
    ASSERT_NE(p, nullptr) << c.what;
    double x = 0, y = 0;
    if (c.button == 0) p->accept_centre(x, y);
    else p->decline_centre(x, y);
    if (c.button == 2) h.key(eng::Key::Back);
    else h.tap(x, y);
    EXPECT_EQ(h.w().count<tx::rate_prompt>(), 0) << c.what;
    const auto& opened = h.w().platform().opened();
    ASSERT_EQ(opened.size(), c.opens ? 1u : 0u) << c.what;
    if (c.opens) {
      EXPECT_EQ(opened[0], tx::kStoreAndroid);
    }
    EXPECT_EQ(h.g().inventory["rated"], 0) << c.what;
  }
}

// Pins the order of effects: the rating is set and saved within the tap, and the store opens only
// after the button's frames have run. Leaving the game in between does not lose the rating.
TEST(Services, RatingButtonRecordsRatedAtOnceThenOpensTheStore) {
  GameHarness h(on("desktop"));
  to_menu(h);
  auto* b = h.w().first<tx::mb_rate>();
  ASSERT_NE(b, nullptr);
  EXPECT_DOUBLE_EQ(b->x, h.w().view.w / 2);  // centred at the bottom of an upright view
  EXPECT_DOUBLE_EQ(b->y, h.w().view.h - 60);
  h.tap(b->x, b->y);
  EXPECT_EQ(h.g().inventory["rated"], 1);
  // Reads the inventory back from disk, because a value held only in memory would be gone at the
  // next start.
  eng::NumberMap saved;
  ASSERT_TRUE(eng::map_load(h.dir + "/inventory.json", saved));
  EXPECT_EQ(saved["rated"], 1);
  EXPECT_TRUE(h.w().platform().opened().empty());
  h.run(20);
  ASSERT_EQ(h.w().platform().opened().size(), 1u);
  // A desktop run gets the Android store's address; in the prompt test above only iOS gets one of
  // its own.
  EXPECT_EQ(h.w().platform().opened()[0], tx::kStoreAndroid);
}

TEST(Services, OnlyWebMailAndTheBuildsAppSchemesAreOpened) {
  GameHarness h(on("desktop"));
  h.start();
  const std::pair<const char*, bool> cases[] = {
      {tx::kMakerSocialApp, true},      {tx::kMakerMicroblogApp, true}, {"HTTPS://www.vorngames.com", true},
      {tx::kMakerMail, true},           {"javascript:alert(1)", false}, {"file:///etc/passwd", false},
      {"-x http://a.b", false},         {"https://a.b/\r\nInjected", false}, {"no scheme at all", false},
  };
  for (const auto& [url, allowed] : cases) {
    // The list of opened addresses grows from case to case, so each one is judged by the change:
    // one more when allowed, none when refused.
    const size_t before = h.w().platform().opened().size();
    EXPECT_EQ(h.w().platform().open_url(url), allowed) << url;
    EXPECT_EQ(h.w().platform().opened().size(), before + (allowed ? 1 : 0)) << url;
  }
}

// The XDG pictures folder pointed at a temporary one for the test's length.
struct PicturesDir {
  // Members are initialised before the constructor's body runs, so the folder exists when the
  // variable is set to it. In the test this object is declared before the harness and so outlives
  // it.
  std::string path = tx_test::make_temp_dir("pics");
  PicturesDir() { setenv("XDG_PICTURES_DIR", path.c_str(), 1); }
  ~PicturesDir() {
    unsetenv("XDG_PICTURES_DIR");
    std::filesystem::remove_all(path);
  }
};

// Both systems hand over the same text and picture. Only the desktop also saves a numbered copy,
// fills the clipboard and shows a note.
TEST(Services, ShareSendsTheScoreLineWithThePicture) {
  struct Case {
    const char* os;
    bool desktop;
  };
  for (const Case& c : {Case{"desktop", true}, Case{"android", false}}) {
    PicturesDir pics;
    GameHarness h(on(c.os));
    to_menu(h);
    const std::string picture = "not really a png, but bytes to copy";
    // The picture has to be in place before the button is tapped, since the share carries its path
    // and the desktop copies its bytes. They are compared as they are, so no real image is needed.
    ASSERT_TRUE(eng::atomic_write(h.dir + "/screenshot.png", picture));
    // Set before page 5 is built, so the page and its share button work with 250.
    h.puzzle().score = 250;
    open_page(h, 5);
    settle(h);
    auto* b = h.w().first<tx::mb_share>();
    ASSERT_NE(b, nullptr) << c.os;
    const std::string text = tx::msg(h.w(), 46) + " 250 " + tx::msg(h.w(), 47);
    EXPECT_EQ(tx::share_text(h.w(), 250), text);
    // Shared twice to see the number go up: the second copy is named 2 and leaves the first in
    // place.
    for (int n = 1; n <= 2; ++n) {
      h.rt->tap(b->x, b->y, true);  // drawn frames: a banner lifts the button in the drawing step
      const auto& shares = h.w().platform().share().shares();
      ASSERT_EQ(shares.size(), size_t(n)) << c.os;
      EXPECT_EQ(shares.back().text, text);
      EXPECT_EQ(shares.back().image, h.dir + "/screenshot.png");
      const std::string copy = pics.path + "/tollix-score-" + std::to_string(n) + ".png";
      std::string saved;
      // One check for both outcomes: the copy must be readable on the desktop and must not exist
      // on Android.
      EXPECT_EQ(eng::read_file(copy, saved), c.desktop) << c.os << " " << copy;
      if (c.desktop) {
        EXPECT_EQ(saved, picture);
        EXPECT_EQ(shares.back().saved_as, copy);
        EXPECT_EQ(h.w().platform().share().clipboard(), text);
        auto* note = h.w().first<tx::share_note>();
        ASSERT_NE(note, nullptr);
        // In the second round the first note found must name copy 2, so the note of the first
        // share may not linger in front of it.
        EXPECT_NE(note->text.find("tollix-score-" + std::to_string(n) + ".png"), std::string::npos);
      } else {
        EXPECT_EQ(h.w().count<tx::share_note>(), 0);
      }
      settle(h);
    }
  }
}

TEST(Services, SharePulseComesAtOnceThenTwoSecondsAfterEachFade) {
  GameHarness h(on("desktop"));
  to_menu(h);
  h.g().current_menu = 5;
  // Done here and not through open_page, which runs two frames of its own; a pulse in those would
  // be missed by the count that starts at frame 1.
  h.w().restart_scene();
  std::vector<int> pulse_frames;
  int before = 0;
  for (int f = 1; f <= 300; ++f) {
    h.run(1);
    const int now = h.w().count<tx::rb_pulse>();
    // A rise in the number of pulses marks the frame in which one began; the fall when it ends
    // only updates before.
    if (now > before) pulse_frames.push_back(f);
    before = now;
  }
  // A pulse lives 10 frames; the next one comes 2 s (120 frames) plus one frame after it has gone.
  ASSERT_GE(pulse_frames.size(), 3u);
  EXPECT_EQ(pulse_frames[1] - pulse_frames[0], 131);
  EXPECT_EQ(pulse_frames[2] - pulse_frames[1], 131);
}

TEST(Services, ScreenshotFileNames) {
  const std::pair<double, const char*> cases[] = {
      {0, "screenshot_00.png"},   {9, "screenshot_09.png"},   {10, "screenshot_10.png"},
      {99, "screenshot_99.png"},  {100, "screenshot_100.png"}, {1234, "screenshot_1234.png"},
  };
  // Numbers are padded with a zero to two digits, so 9 becomes 09; from 100 on the name simply
  // grows longer and nothing is cut off.
  for (const auto& [n, name] : cases) EXPECT_EQ(tx::screenshot_file_name(n), name) << n;
}

TEST(Services, F12SavesNumberedScreenshotsOnEveryScene) {
  Dir d;
  // The stored value is the number of the next picture, so this run starts at 09 and crosses into
  // two digits with the second one.
  d.write("settings.ini", "[SETTINGS]\nversion=1\n[DEVELOPMENT]\nscreenshot=9\n");
  GameHarness h(on("desktop"), d.path);
  h.keep = true;
  to_menu(h);
  ASSERT_EQ(h.w().count<tx::screenshot>(), 1);  // came along from the start-up scene
  h.rt->key(eng::Key::F12, true);
  EXPECT_TRUE(eng::file_exists(d.path + "/screenshot_09.png"));
  EXPECT_EQ(setting(h, "DEVELOPMENT", "screenshot"), 10);
  // The log shows the counter after it was raised, so saving screenshot_09.png reports 10, the
  // same value the settings now hold.
  EXPECT_TRUE(h.w().log().contains("Screenshot 10 saved succesfully!"));
  h.rt->key(eng::Key::F12, true);
  EXPECT_TRUE(eng::file_exists(d.path + "/screenshot_10.png"));
  EXPECT_EQ(setting(h, "DEVELOPMENT", "screenshot"), 11);
  EXPECT_TRUE(h.w().log().contains("Screenshot 11 saved succesfully!"));
}

// Closes each overlay once by tap and once by Back, every time in a new game, and then looks for
// signs that the same input also reached the menu beneath.
TEST(Services, ModalOverlaysTakeTheTapThatClosesThem) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, as the lambdas in the table capture nothing.
    void (*open)(eng::World&);
  };
  const Case cases[] = {
      {"interstitial", [](eng::World& w) { w.platform().presenters.interstitial(); }},
      {"message", [](eng::World& w) { w.platform().message("hello"); }},
      {"rating prompt", [](eng::World& w) { w.platform().rating_prompt("Rate?", "Yes", "No", tx::kStoreAndroid); }},
  };
  for (const Case& c : cases) {
    for (bool by_key : {false, true}) {
      GameHarness h(on("desktop"));
      to_menu(h);
      c.open(h.w());
      auto* overlay = h.w().first<tx::modal_overlay>();
      ASSERT_NE(overlay, nullptr) << c.what;
      EXPECT_EQ(h.w().modal(), overlay);
      // The play disc lies under the tap point (and under the prompt's decline button); Back would open the
      // leave dialog.
      double x = h.w().view.w / 2, y = h.w().view.h / 2;
      // Only the rating prompt has buttons to aim at, so the cast moves the point to its decline
      // button; the other two overlays close on a tap in the middle of the view.
      if (auto* p = dynamic_cast<tx::rate_prompt*>(overlay)) p->decline_centre(x, y);
      if (by_key) h.key(eng::Key::Back);
      else h.tap(x, y);
      EXPECT_EQ(h.w().count<tx::modal_overlay>(), 0) << c.what << (by_key ? " back" : " tap");
      // Gives a tap that slipped through time to take effect: the disc would be zooming, a game
      // counted, the leave dialog open or an address opened.
      h.run(30);
      auto* disc = h.w().first<tx::mb_play>();
      ASSERT_NE(disc, nullptr);
      EXPECT_FALSE(disc->zooming()) << c.what;
      EXPECT_EQ(h.g().games_played, 0) << c.what;
      EXPECT_EQ(h.w().count<tx::confirm>(), 0) << c.what;
      EXPECT_TRUE(h.w().platform().opened().empty()) << c.what;
    }
  }
}

// Overlays form a stack: the latest one is modal, and closing it hands the keys to the one below,
// until modal() is null.
TEST(Services, StackedOverlaysHandTheKeysBackAndIgnoreAnEarlierTouch) {
  GameHarness h(on("desktop"));
  to_menu(h);
  eng::World& w = h.w();
  eng::InputEvent press;
  press.type = eng::InputType::Press;
  press.x = 100;
  press.y = 100;
  h.rt->frame({press}, false);  // a touch that began before the prompt opened
  w.platform().rating_prompt("Rate?", "Yes", "No", tx::kStoreAndroid);
  w.platform().message("news");
  auto* message = w.first<tx::system_message>();
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(w.modal(), message);
  // A copy of the press, so the finger lifts at the same point. Its touch began before either
  // overlay existed, and the release must not count as a tap on the message.
  eng::InputEvent release = press;
  release.type = eng::InputType::Release;
  h.rt->frame({release}, false);
  EXPECT_EQ(w.count<tx::system_message>(), 1);
  // One Back closes only the message on top; the prompt needs a second one.
  h.key(eng::Key::Back);
  EXPECT_EQ(w.count<tx::system_message>(), 0);
  EXPECT_EQ(w.modal(), w.first<tx::rate_prompt>());
  h.key(eng::Key::Back);
  EXPECT_EQ(w.count<tx::modal_overlay>(), 0);
  EXPECT_EQ(w.modal(), nullptr);
}

TEST(Services, PlayDiscRemovesTheBannerAndRestartsTheInterstitialCount) {
  GameHarness h(on("android"));
  to_menu(h);
  // The banner's answer takes kAnswerFrames frames to arrive, so the flag is read one frame later.
  // Without a banner up, its removal below would prove nothing.
  h.run(eng::AdsLayer::kAnswerFrames + 1);
  ASSERT_EQ(h.g().banner, 1);  // asked for by the menu host
  h.services().inter_count = 1;       // as after a game that ended after two round starts
  auto* disc = h.w().first<tx::mb_play>();
  ASSERT_NE(disc, nullptr);
  h.tap(disc->x, disc->y);
  // Checked straight after the tap, while the menu is still the scene: the banner goes with the
  // tap and not with the change to the playground.
  EXPECT_EQ(h.g().banner, 0);
  EXPECT_TRUE(h.w().log().contains("Remove banner"));
  ASSERT_TRUE(h.run_until_scene("rm_playground"));
  h.run(2);
  // Two round starts leave 1 and a single one leaves 2, so the count runs downwards. Reading 2
  // after this game's first round shows that the disc started it afresh and did not go on from 1.
  EXPECT_EQ(h.services().inter_count, 2);
  EXPECT_TRUE(h.w().log().contains("No interstitial yet! (2)..."));
}

}  // namespace
