// The maker's channel in the headless game: message answers over several starts, the game count and its badge,
// and the contact buttons of the last how-to page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/gfx.h"
#include "engine/net/http.h"
#include "engine/platform/platform.h"
#include "scenario/services_fixture.h"
#include "services/addresses.h"
#include "services/maker.h"
#include "support/game_harness.h"
#include "screens/contact_buttons.h"

namespace {

using namespace services_test;

// The maker's service answering the fetcher's own request.
void answer(eng::Instance* fetcher, int request, const std::string& text, int status = 0) {
  // The answer goes straight into the fetcher, so each test chooses the request id and status it
  // carries. Status 0 is what the accepted answers here use; the failing ones pass a negative
  // number.
  eng::HttpAnswer a;
  a.id = request;
  a.status = status;
  a.result = text;
  fetcher->on_http(a);
}

// The one directory outlives the three harnesses, so what a start saves is what the next one
// reads. The message is good for two starts: the first shows it and saves 1 left, the second shows
// it and saves 0, the third shows nothing.
TEST(Maker, NewMessageIsShownAsManyStartsAsItSaysThenNoMore) {
  Dir d;
  // Five separators make a complete message: its number is 3, it is to be shown on 2 starts, then
  // come the Spanish and the English text.
  const std::string msg = "0|3|2|hola|hello|";
  struct Start {
    const char* shown;  // "" for nothing
    double count_saved;
  };
  for (const Start& s : {Start{"hello", 1}, Start{"hello", 0}, Start{"", 0}}) {
    GameHarness h(on("desktop"), d.path);
    h.keep = true;
    h.start();
    auto* v = h.w().first<tx::vornmess>();
    ASSERT_NE(v, nullptr);
    // The fetcher has already made its request during the start, and the answer must carry that
    // same id. The fetcher is gone once it has taken the answer, so nothing below uses v again.
    answer(v, v->request, msg);
    const auto& shown = h.w().platform().messages();
    ASSERT_EQ(shown.size(), *s.shown ? 1u : 0u);
    if (*s.shown) {
      EXPECT_EQ(shown[0], s.shown);
      auto* dialog = h.w().first<tx::system_message>();
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->text, s.shown);
    }
    // The number stays at 3 through all three starts; only the count goes down.
    EXPECT_EQ(setting(h, "VORN", "last_mess"), 3);
    EXPECT_EQ(setting(h, "VORN", "last_mess_count"), s.count_saved);
    EXPECT_EQ(h.w().count<tx::vornmess>(), 0);
    EXPECT_TRUE(h.w().log().contains("Message from home received succesfully!"));
  }
}

// Each case has a directory of its own, so no stored number or count leaks from one case into the
// next.
TEST(Maker, MessageAnswersByLanguageSeparatorsAndStoredNumber) {
  struct Case {
    const char* what;
    const char* settings;  // "" for a fresh install
    const char* lang;
    const char* answer;
    const char* shown;
    double last_mess_saved, count_saved;
    const char* line;
  };
  // A fresh install stands at message 2, which is why 3 is new and 2 is old. An answer one
  // separator short is refused and leaves the number at 2. A stored -1 takes over number 3 with a
  // count of 0 and shows nothing, although 3 is the higher number.
  const Case cases[] = {
      {"spanish", "", "es", "0|3|2|hola|hello|", "hola", 3, 1, "Message from home received succesfully!"},
      {"four separators", "", "en", "0|3|2|hola|", "", 2, 0,
       "Incorrect data received from home :-\\ ... Is this app outdated???"},
      {"stored -1", "[SETTINGS]\nversion=1\n[VORN]\nlast_mess=-1\n", "en", "0|3|2|hola|hello|", "", 3, 0,
       "Message from home received succesfully!"},
      {"old message", "", "en", "0|2|5|hola|hello|", "", 2, 0, "Message from home received succesfully!"},
  };
  for (const Case& c : cases) {
    Dir d;
    // Has to be written before the harness starts the game, or the start would not find the stored
    // number.
    if (*c.settings) d.write("settings.ini", c.settings);
    GameHarness h(on("desktop", 1, c.lang), d.path);
    h.keep = true;
    h.start();
    auto* v = h.w().first<tx::vornmess>();
    ASSERT_NE(v, nullptr) << c.what;
    answer(v, v->request, c.answer);
    const auto& shown = h.w().platform().messages();
    ASSERT_EQ(shown.size(), *c.shown ? 1u : 0u) << c.what;
    if (*c.shown) {
      EXPECT_EQ(shown[0], c.shown) << c.what;
    }
    EXPECT_EQ(setting(h, "VORN", "last_mess"), c.last_mess_saved) << c.what;
    EXPECT_EQ(setting(h, "VORN", "last_mess_count"), c.count_saved) << c.what;
    EXPECT_TRUE(h.w().log().contains(c.line)) << c.what;
    EXPECT_EQ(h.w().count<tx::vornmess>(), 0) << c.what;
  }
}

// Each fetcher gets one failed answer to its own request and one good answer to a request that is
// not its own. Neither may be taken, and neither may end the fetcher. Message 9 and count 42 would
// both show up in the checks if they got through.
TEST(Maker, FetchersIgnoreFailedAnswersAndOtherRequests) {
  GameHarness h(on("desktop"));
  h.start();
  auto* v = h.w().first<tx::vornmess>();
  auto* gc = h.w().first<tx::gamecounter>();
  ASSERT_NE(v, nullptr);
  ASSERT_NE(gc, nullptr);
  answer(v, v->request, "0|9|9|hola|hello|", -1);
  // Status 0 this time, so the foreign id alone must be the reason for ignoring it.
  answer(v, v->request + 1000, "0|9|9|hola|hello|");
  answer(gc, gc->request, "42", -3);
  answer(gc, gc->request + 1000, "42");
  h.run(5);
  EXPECT_EQ(h.w().count<tx::vornmess>(), 1);  // waiting, idle, for the rest of the run
  EXPECT_EQ(h.w().count<tx::gamecounter>(), 1);
  EXPECT_TRUE(h.w().platform().messages().empty());
  // Equal counts mean no new games; an accepted 42 would have set them apart.
  EXPECT_EQ(h.services().act_games, h.services().prev_games);
}

TEST(Maker, GameCountAnswers) {
  struct Case {
    const char* settings;
    const char* answer;
    double act, prev, saved;  // saved: "previous_games" afterwards
  };
  // A fresh install starts from 5 games. The answer 9 raises only the current count, so 4 are new
  // and 5 stays saved. Text without a digit leaves everything at 5. With -1 stored, the answer
  // becomes the previous count too, so nothing counts as new; the digits 1 and 2 are joined across
  // the tags to make 12.
  const Case cases[] = {
      {"", "9", 9, 5, 5},
      {"", "no games here", 5, 5, 5},
      {"[SETTINGS]\nversion=1\n[VORN]\nprevious_games=-1\n", "<b>1</b>2 games", 12, 12, 12},
  };
  for (const Case& c : cases) {
    Dir d;
    if (*c.settings) d.write("settings.ini", c.settings);
    GameHarness h(on("desktop"), d.path);
    h.keep = true;
    h.start();
    auto* gc = h.w().first<tx::gamecounter>();
    ASSERT_NE(gc, nullptr);
    answer(gc, gc->request, c.answer);
    EXPECT_EQ(h.services().act_games, c.act) << c.answer;
    EXPECT_EQ(h.services().prev_games, c.prev) << c.answer;
    EXPECT_EQ(setting(h, "VORN", "previous_games"), c.saved) << c.answer;
    // An answer without a number still uses up the fetcher, unlike a failed one, which leaves it
    // waiting.
    EXPECT_EQ(h.w().count<tx::gamecounter>(), 0) << c.answer;
  }
}

// Strong red with little green and blue. A pixel that cannot be read counts as not red.
bool red_at(GameHarness& h, double x, double y) {
  eng::Colour c;
  if (!h.w().gfx().read_pixel(int(x), int(y), c)) return false;
  return c.r > 200 && c.g < 80 && c.b < 80;
}

TEST(Maker, BadgeShowsNewGamesUntilTheButtonIsUsed) {
  GameHarness h(on("desktop"));
  h.start();
  auto* gc = h.w().first<tx::gamecounter>();
  ASSERT_NE(gc, nullptr);
  // 9 against the 5 of a fresh install gives the badge 4 new games to show.
  answer(gc, gc->request, "9");
  ASSERT_TRUE(h.run_until_scene("rm_menu"));
  settle(h);
  auto* b = h.w().first<tx::mb_vorn>();
  ASSERT_NE(b, nullptr);
  // The colour is read from a drawn picture, so a frame is drawn before each look at the badge.
  h.rt->run(1, true);
  // Inside the red disc, clear of the digit drawn on it.
  EXPECT_TRUE(red_at(h, b->x + 40 + 14, b->y - 40));
  h.tap(b->x, b->y);
  // Using the button marks the games as seen: the previous count catches up with 9 and is saved,
  // which is what takes the badge away.
  EXPECT_EQ(h.services().prev_games, 9);
  EXPECT_EQ(setting(h, "VORN", "previous_games"), 9);
  h.rt->run(1, true);
  EXPECT_FALSE(red_at(h, b->x + 40 + 14, b->y - 40));
  h.run(20);
  ASSERT_EQ(h.w().platform().opened().size(), 1u);
  EXPECT_EQ(h.w().platform().opened()[0], tx::kMakerGamesPage);
}

TEST(Maker, ContactButtonsOpenTheirTargetsByCreationOrderOnTheLastPageOnly) {
  struct Case {
    const char* os;
    std::vector<std::string> targets;
  };
  // Only the first two targets depend on the system, web pages on the desktop and app addresses on
  // iOS; the website and the mail are the same on both.
  const Case cases[] = {
      {"desktop", {tx::kMakerSocialWeb, tx::kMakerMicroblogWeb, tx::kMakerWebsite, tx::kMakerMail}},
      {"ios", {tx::kMakerSocialApp, tx::kMakerMicroblogApp, tx::kMakerWebsite, tx::kMakerMail}},
  };
  for (const Case& c : cases) {
    GameHarness h(on(c.os));
    to_menu(h);
    open_page(h, 6);
    std::vector<tx::contact_button*> buttons;
    h.w().each<tx::contact_button>([&](tx::contact_button* b) { buttons.push_back(b); });
    ASSERT_EQ(buttons.size(), 4u) << c.os;
    // Not on the first page: hidden and deaf.
    EXPECT_FALSE(buttons[0]->visible);
    h.tap(buttons[0]->x, buttons[0]->y);
    EXPECT_TRUE(h.w().platform().opened().empty()) << c.os;
    // The page is set directly instead of being turned eight times; the frame after it lets the
    // buttons update before they are looked at and touched.
    h.screens().page = 8;
    h.run(1, true);
    for (size_t i = 0; i < buttons.size(); ++i) {
      EXPECT_EQ(buttons[i]->image_index, double(i)) << c.os;
      EXPECT_TRUE(buttons[i]->visible) << c.os;
      h.tap(buttons[i]->x, buttons[i]->y);
      // The list of opened addresses keeps growing, so after button i it must hold i + 1 entries
      // with the newest at i. A touch that opened two, or none, fails here.
      ASSERT_EQ(h.w().platform().opened().size(), i + 1) << c.os;
      EXPECT_EQ(h.w().platform().opened()[i], c.targets[i]) << c.os << " button " << i;
    }
  }
}

}  // namespace
