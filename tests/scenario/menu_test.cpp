// Menu pages in the headless game: splash, page changes, the play disc, settings controls, leaving, how-to pages.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <string>

#include "engine/audio/audio.h"
#include "engine/platform/ads_layer.h"
#include "engine/render/gfx.h"
#include "engine/platform/platform.h"
#include "kit/transitions.h"
#include "services/ads.h"
#include "base/settings_store.h"
#include "tests/support/game_harness.h"
#include "base/menu_pages.h"
#include "base/messages.h"
#include "screens/howto.h"
#include "screens/menu.h"
#include "screens/menu_buttons.h"
#include "screens/menu_play.h"
#include "screens/selector.h"
#include "screens/swatches.h"
#include "screens/switches.h"
#include "kit/widgets.h"

namespace {

using tx_test::GameHarness;

// Straight into the first menu scene: the splash and its cross-fade have a test of their own.
eng::Options straight_to_menu(eng::Options o = {}) {
  // The options come in by value, so a test can fill in its system, display or seed first and only
  // the scene is replaced.
  o.scene = "rm_menu";
  return o;
}

// The class keyword names the type even where a function of the same name is in scope. The three
// counts are added, so one transition of one kind is enough to count as running.
bool transitions_running(eng::World& w) {
  return w.count<tx::rt_fade_to>() + w.count<class tx::rt_fade_in>() + w.count<class tx::rt_fade_colour>() > 0;
}

// Runs until input is taken again and no transition is left.
void settle(GameHarness& h) {
  // Drawn only while a cross-fade runs: it counts its draws.
  for (int i = 0; i < 300 && (h.g().active != 1 || transitions_running(h.w())); ++i)
    h.run(1, h.w().count<tx::rt_fade_to>() > 0);
  // The loop gives up after 300 frames, so a page that never settles fails here instead of
  // hanging. A fatal assertion leaves only this helper; the calling test goes on with the failure
  // recorded.
  ASSERT_EQ(h.g().active, 1);
  ASSERT_FALSE(transitions_running(h.w()));
}

// Leaves the page ready for touches: the widgets have their places and input is taken. Tests read
// widget positions only after this.
void to_main_page(GameHarness& h) {
  h.start();
  ASSERT_TRUE(h.run_until_scene("rm_menu"));
  h.run(2, false);  // the page's first updates place its widgets
  settle(h);
}

// Counts from 0 in the order the world visits the instances, and gives nullptr when there are n or
// fewer. The kind is passed apart from the type because the rows of a family share one class.
template <class T>
T* nth(eng::World& w, const eng::KindInfo& kind, int n) {
  T* found = nullptr;
  int i = 0;
  w.each<T>(kind, [&](T* t) {
    if (i++ == n) found = t;
  });
  return found;
}

// For a class with a kind of its own, which it can name itself.
template <class T>
T* nth(eng::World& w, int n) {
  return nth<T>(w, T::kind_info(), n);
}

// Taps the n-th instance of a kind (a class, or a row of a family) where its last update put it, then lets the page
// settle.
void tap_on(GameHarness& h, const eng::KindInfo& kind, int n = 0) {
  // The common base class is enough here, as only the position is needed; so one helper serves
  // single classes and family rows alike.
  eng::Instance* t = nth<eng::Instance>(h.w(), kind, n);
  ASSERT_NE(t, nullptr) << kind.name;
  h.tap(t->x, t->y, false);
  settle(h);
}

template <class T>
void tap_on(GameHarness& h, int n = 0) {
  tap_on(h, T::kind_info(), n);
}

// A key that was never saved reads as -1, which cannot be mistaken for the 0 a switched-off volume
// saves.
double stored(GameHarness& h, const char* section, const char* key) {
  return tx::load_setting(h.w(), section, key, -1.0);
}

// Every frame is drawn here because the cross-fade counts its draws. The limit of 400 only ends
// the loop if the splash never leaves; the exact count of 180 is three seconds at 60 frames each.
TEST(MenuSplash, ShowsThreeSecondsThenCrossFadesToMainPage) {
  GameHarness h;
  h.start();
  ASSERT_TRUE(h.run_until_scene("rm_splash"));
  ASSERT_EQ(h.w().count<tx::splash>(), 1);
  int frames = 0;
  while (h.w().scene_name() == "rm_splash" && frames < 400) {
    h.run(1, true);
    ++frames;
  }
  EXPECT_EQ(frames, 3 * 60);
  EXPECT_EQ(h.w().scene_name(), "rm_menu");
  EXPECT_EQ(h.w().count<tx::menu>(), 1);
  EXPECT_EQ(h.w().count<tx::mb_play>(), 1);
  EXPECT_EQ(h.w().count<tx::selector>(), 1);
  EXPECT_EQ(h.g().current_menu, 0);
}

// A plain function, so that has<tx::howto> fits the function pointer in the table of cases below.
template <class T>
bool has(eng::World& w) {
  return w.count<T>() > 0;
}

// Every page button leads to its page in the other menu scene, under the same menu host; the Back key leads back.
TEST(MenuPages, PageButtonsAndBackKey) {
  struct Case {
    const char* name;
    void (*open)(GameHarness&);
    double page;
    bool (*shows)(eng::World&);
  };
  const Case cases[] = {
      {"settings", [](GameHarness& h) { tap_on(h, tx::mb_settings); }, 1, has<tx::msw_pal>},
      {"scores", [](GameHarness& h) { tap_on(h, tx::mb_podium); }, 2, [](eng::World& w) { return w.count(tx::mb_backmain) > 0; }},
      {"how to", [](GameHarness& h) { tap_on(h, tx::mb_help); }, 6, has<tx::howto>},
  };
  for (const Case& c : cases) {
    GameHarness h(straight_to_menu());
    to_main_page(h);
    // The host's id and the music's handle are noted before the scene changes. The same values
    // afterwards show that the host was carried over, not built anew, and that the music was not
    // started again.
    const int host = h.w().first<tx::menu>()->id();
    const double music = h.g().music;
    c.open(h);
    EXPECT_EQ(h.g().current_menu, c.page) << c.name;
    EXPECT_EQ(h.w().scene_name(), "rm_menu2") << c.name;
    EXPECT_TRUE(c.shows(h.w())) << c.name;
    EXPECT_EQ(h.w().count<tx::selector>(), 0) << c.name;
    EXPECT_EQ(h.w().count(tx::mb_backmain), 1) << c.name;
    ASSERT_EQ(h.w().count<tx::menu>(), 1) << c.name;
    EXPECT_EQ(h.w().first<tx::menu>()->id(), host) << c.name;
    EXPECT_EQ(h.g().music, music) << "the menu music carries on";

    // Turning a page first gives the check for page 0 after the Back key something to prove; on
    // the other pages the number was 0 all along.
    if (c.page == 6) {
      tap_on<tx::howto_pagenext>(h);
      ASSERT_EQ(h.screens().page, 1);
    }
    h.key(eng::Key::Back, false);
    settle(h);
    EXPECT_EQ(h.g().current_menu, 0) << c.name;
    EXPECT_EQ(h.screens().page, 0) << c.name;
    EXPECT_EQ(h.w().scene_name(), "rm_menu") << c.name;
    EXPECT_EQ(h.w().count<tx::selector>(), 1) << c.name;
    EXPECT_EQ(h.w().count(tx::mb_backmain), 0) << c.name;
    EXPECT_EQ(h.w().count<tx::menu>(), 1) << c.name;
  }
}

// Leaving by the button must reset the page as the Back key does, here from page 2.
TEST(MenuPages, HowToStartsAgainOnFirstPageAfterBackButton) {
  GameHarness h(straight_to_menu());
  to_main_page(h);
  tap_on(h, tx::mb_help);
  tap_on<tx::howto_pagenext>(h);
  tap_on<tx::howto_pagenext>(h);
  ASSERT_EQ(h.screens().page, 2);
  tap_on(h, tx::mb_backmain);
  EXPECT_EQ(h.g().current_menu, 0);
  tap_on(h, tx::mb_help);
  EXPECT_EQ(h.screens().page, 0);
}

TEST(MenuPlay, DiscCountsOneGameSavesModeAndIgnoresPressesDuringZoom) {
  GameHarness h(straight_to_menu());
  to_main_page(h);
  tx::selector* s = h.w().first<tx::selector>();
  // The updates after this let the selector pass its new angle on as the game mode, before the
  // press saves it.
  s->angle = 180;  // mode 2
  h.run(2, false);
  ASSERT_EQ(h.puzzle().game_mode, 2);
  const double before = h.g().games_played;
  tx::mb_play* disc = h.w().first<tx::mb_play>();
  EXPECT_LT(disc->alpha, 1) << "still fading in: a press starts the game all the same";
  h.tap(disc->x, disc->y, false);
  EXPECT_EQ(h.g().games_played, before + 1);
  EXPECT_EQ(stored(h, "STATS", "games_played"), before + 1);
  EXPECT_EQ(stored(h, "SETTINGS", "game_mode"), 2);
  EXPECT_EQ(disc->size_obj, 10000);
  // The press already gives up the host's persistence. Without that the host would be carried into
  // the playing field, where the count below expects none.
  EXPECT_FALSE(h.w().first<tx::menu>()->persistent);
  h.run(2, false);
  // Noted so that the second press can be judged: the zoom has to go on growing from here.
  const double var = disc->size_var;
  h.tap(disc->x, disc->y, false);
  EXPECT_EQ(h.g().games_played, before + 1) << "a press during the zoom counts nothing";
  EXPECT_EQ(stored(h, "STATS", "games_played"), before + 1);
  EXPECT_GT(disc->size_var, var) << "the zoom is not started again";
  ASSERT_TRUE(h.run_until_scene("rm_playground", 200));
  EXPECT_EQ(h.w().count<tx::menu>(), 0) << "the host ends with the last menu scene";
  EXPECT_EQ(h.w().count<tx::rt_fade_to>(), 1) << "one cross-fade into the playing field";
}

// Rows of the settings page for a portrait phone 1138 high and the desktop's landscape view 640 high.
TEST(MenuSettings, RowsFollowTheViewHeight) {
  struct Case {
    const char* os;
    int display_w, display_h;
    bool turn;  // desktop Space key
    double view_h;
    double rows[4];
  };
  // The phone's height is 640 * 1920 / 1080 = 1137.8, hence the tolerance of half a pixel below.
  // At 640 high the rows are 100, 140 and 140 apart. At 1138 the same gaps are stretched by about
  // 1.62: 200 + 162 = 362, then 589 and 817 after rounding.
  const Case cases[] = {
      {"android", 1080, 1920, false, 1138, {200, 362, 589, 817}},
      {"desktop", 1920, 1080, true, 640, {200, 300, 440, 580}},
  };
  for (const Case& c : cases) {
    eng::Options o;
    o.os = c.os;
    o.display_w = c.display_w;
    o.display_h = c.display_h;
    GameHarness h(straight_to_menu(o));
    to_main_page(h);
    tap_on(h, tx::mb_settings);
    // The view turns only once the page is open, so the rows measured are those of a page rebuilt
    // for the new height.
    if (c.turn) {
      h.key(eng::Key::Space, false);
      h.run(2, false);
    }
    ASSERT_NEAR(h.w().view.h, c.view_h, 0.5) << c.os;
    ASSERT_EQ(h.w().count<tx::msw_token>(), 3);
    // The first swatch stands for its whole row.
    const double got[4] = {h.w().first<tx::msw_sfx>()->y_offset, h.w().first<tx::msw_token>()->y_offset,
                           h.w().first<tx::msw_pal>()->y_offset, h.w().first<tx::msw_value>()->y_offset};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(std::round(got[i]), c.rows[i]) << c.os << " row " << i + 1;
    // The two volume switches share the first row.
    EXPECT_EQ(h.w().first<tx::msw_mus>()->y_offset, got[0]);
    EXPECT_EQ(h.w().count<tx::menu>(), 1) << "the turn rebuilt the page under the same host";
  }
}

// Calls the row calculation directly, without a game. On the same height of 1138 the banner pulls
// the rows up from 362, 589 and 817 to 347, 552 and 757. A view only 300 high would need smaller
// gaps, but the ratio stops at 1.
TEST(MenuSettings, RowsWithBanner) {
  const tx::SettingsRows r = tx::settings_rows(1138, 1, true);
  EXPECT_EQ(std::round(r.row[1]), 347);
  EXPECT_EQ(std::round(r.row[2]), 552);
  EXPECT_EQ(std::round(r.row[3]), 757);
  const tx::SettingsRows l = tx::settings_rows(640, 0, true);
  EXPECT_EQ(std::round(l.row[3]), 580) << "in landscape the banner leaves the rows alone";
  EXPECT_EQ(tx::settings_rows(300, 0, false).ratio, 1) << "never closer than 140 px";
}

class SettingsPage : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so every one opens the page in a game of its own. A
  // fatal failure in here, also inside the helpers, keeps the test body from running.
  void SetUp() override {
    to_main_page(h);
    tap_on(h, tx::mb_settings);
    ASSERT_EQ(h.g().current_menu, 1);
  }
  GameHarness h{straight_to_menu()};
};

// One pass for each switch. The member pointer picks the volume it controls, so the same steps
// check the value in use and the one stored under its key.
TEST_F(SettingsPage, SwitchesSaveAndApplyTheirVolumes) {
  struct Case {
    const char* key;
    void (*tap)(GameHarness&);
    double tx::Globals::*volume;
  };
  const Case cases[] = {
      {"music", [](GameHarness& g) { tap_on<tx::msw_mus>(g); }, &tx::Globals::vol_mus},
      {"sfx", [](GameHarness& g) { tap_on<tx::msw_sfx>(g); }, &tx::Globals::vol_sfx},
  };
  for (const Case& c : cases) {
    // Off is 0 and on is 0.7 again, not 1: the second touch has to bring back the starting volume
    // both in the game and in the settings.
    ASSERT_EQ(h.g().*c.volume, 0.7) << c.key;
    c.tap(h);
    EXPECT_EQ(h.g().*c.volume, 0) << c.key;
    EXPECT_EQ(stored(h, "SETTINGS", c.key), 0) << c.key;
    c.tap(h);
    EXPECT_EQ(h.g().*c.volume, 0.7) << c.key;
    EXPECT_EQ(stored(h, "SETTINGS", c.key), 0.7) << c.key;
  }
}

TEST_F(SettingsPage, MusicSwitchStopsAndRestartsTheMenuMusic) {
  // Without music playing there is no handle to compare, so the test is skipped, not failed.
  if (h.g().music <= 0 || !h.w().audio().handle_playing(int(h.g().music)))
    GTEST_SKIP() << "the sound files are not built here";
  // Copied, because switching the music on again starts a new playback and puts another handle in
  // its place.
  const int first = int(h.g().music);
  tap_on<tx::msw_mus>(h);
  EXPECT_FALSE(h.w().audio().handle_playing(first));
  tap_on<tx::msw_mus>(h);
  EXPECT_NE(int(h.g().music), first);
  EXPECT_TRUE(h.w().audio().handle_playing(int(h.g().music)));
}

// Gives the index of the selected swatch among those of kind k, but only if exactly one is
// selected. Otherwise the result is negative and tells how many were: -1 for none, -3 for two. So
// a comparison with an index also checks that the selection is single.
int selected_index(eng::World& w, const eng::KindInfo& k) {
  int i = 0, found = -1, count = 0;
  w.each<tx::Swatch>([&](tx::Swatch* s) {
    // Swatches of all kinds are visited, and kinds are compared by address. Leaving before ++i
    // keeps the index counting within the one row.
    if (&s->kind() != &k) return;
    if (tx::truth(s->selected)) {
      found = i;
      ++count;
    }
    ++i;
  });
  return count == 1 ? found : -1 - count;
}

// Each row keeps its own selection: the second token look and the third target are chosen, and the
// old choice in the row has to let go each time.
TEST_F(SettingsPage, SwatchesSelectAloneAndSave) {
  ASSERT_EQ(selected_index(h.w(), tx::msw_token::kind_info()), 0) << "token 4 is the first look";
  ASSERT_EQ(selected_index(h.w(), tx::msw_value::kind_info()), 0);
  tap_on<tx::msw_token>(h, 1);
  EXPECT_EQ(h.g().token_spr, tx::swf_circle);
  EXPECT_EQ(stored(h, "SETTINGS", "token"), tx::swf_circle);
  EXPECT_EQ(selected_index(h.w(), tx::msw_token::kind_info()), 1);
  tap_on<tx::msw_value>(h, 2);
  EXPECT_EQ(h.puzzle().value_to_reach, 13);
  EXPECT_EQ(stored(h, "SETTINGS", "value"), 13);
  EXPECT_EQ(selected_index(h.w(), tx::msw_value::kind_info()), 2);
  // A touch on the selected swatch changes nothing.
  tap_on<tx::msw_value>(h, 2);
  EXPECT_EQ(selected_index(h.w(), tx::msw_value::kind_info()), 2);
  EXPECT_EQ(h.puzzle().value_to_reach, 13);
}

TEST_F(SettingsPage, PaletteSwatchRestartsSceneInNewColours) {
  const int host = h.w().first<tx::menu>()->id();
  // The id is kept, not the pointer, because the swatch goes away with the scene; looking the id
  // up later shows whether the page was really rebuilt. The host has to come through the same
  // restart with its id unchanged.
  const int old_swatch = nth<tx::msw_pal>(h.w(), 2)->id();
  tap_on<tx::msw_pal>(h, 2);
  EXPECT_EQ(h.g().pallette, 2);
  EXPECT_EQ(stored(h, "SETTINGS", "pallette"), 2);
  EXPECT_EQ(h.g().c_background, eng::rgb(0x181818));
  EXPECT_EQ(h.w().find(old_swatch), nullptr) << "the page was built again";
  EXPECT_EQ(selected_index(h.w(), tx::msw_pal::kind_info()), 2);
  EXPECT_EQ(h.w().first<tx::menu>()->id(), host);
  EXPECT_EQ(h.w().count<tx::menu>(), 1);
  EXPECT_EQ(h.g().current_menu, 1);
  // The helpers mostly run without drawing, so a frame is drawn before the pixel is read.
  h.run(1, true);
  eng::Colour px;
  ASSERT_TRUE(h.w().gfx().read_pixel(4, 150, px));
  EXPECT_EQ(px, eng::rgb(0x181818)) << "the scene shows the new background";
}

TEST(MenuExit, YesEndsTheProgramAfterTheWaitNotWhilePaused) {
  GameHarness h(straight_to_menu());
  to_main_page(h);
  tx::menu_button* e = h.w().first(tx::mb_exit);
  h.tap(e->x, e->y, false);
  h.run(25, false);
  ASSERT_EQ(h.w().count<tx::confirm>(), 1);
  tx::confirm* c = h.w().first<tx::confirm>();
  tx::answer_button* yes = h.w().first(tx::confirm_yes);
  // Paused after the dialog is open but before the yes. The answer is taken all the same; only the
  // wait after it stands still.
  h.w().device().paused = true;
  h.tap(yes->x, yes->y, false);
  EXPECT_EQ(c->answer, 1);
  EXPECT_EQ(h.w().first<tx::menu>()->exit_game, 1);
  h.run(10, false);
  EXPECT_FALSE(h.w().ending()) << "a paused program does not count the wait";
  // Ten paused updates leave the wait at its full 3. Once running again, three frames are not yet
  // enough and the next one ends the program.
  EXPECT_EQ(h.w().first<tx::menu>()->exit_wait, 3);
  h.w().device().paused = false;
  h.run(3, false);
  EXPECT_FALSE(h.w().ending());
  h.run(1, false);
  EXPECT_TRUE(h.w().ending()) << "ends in the fourth frame counted";
}

// On a phone with an ad ready, the yes shows one interstitial; once it is closed the program ends after the wait.
TEST(MenuExit, YesOnAPhoneShowsOneInterstitialThenEnds) {
  eng::Options o = straight_to_menu();
  o.os = "android";
  GameHarness h(o);
  to_main_page(h);
  eng::AdsLayer& ads = h.w().platform().ads();
  // The ad layer needs its answer time before an ad is ready. The yes must come after that, or
  // there would be no ad to show.
  h.run(eng::AdsLayer::kAnswerFrames + 1, false);
  ASSERT_EQ(ads.interstitial_status(), "Ready");
  tx::menu_button* e = h.w().first(tx::mb_exit);
  h.tap(e->x, e->y, false);
  h.run(25, false);
  tx::answer_button* yes = h.w().first(tx::confirm_yes);
  ASSERT_NE(yes, nullptr);
  h.tap(yes->x, yes->y, false);
  int frames = 0;
  // Stops at the end of the program or after 600 passes. Any further ad would be closed in the
  // same way and so would not block the loop, but the count of ads shown would then give it away.
  for (; frames < 600 && !h.w().ending(); ++frames) {
    // The player closes each ad a second after it shows.
    auto* card = h.w().first<tx::house_interstitial>();
    if (card && card->shown_frames >= 60) h.tap(320, 480, false);
    else h.run(1, false);
  }
  EXPECT_EQ(ads.interstitials_shown(), 1);
  EXPECT_TRUE(h.w().ending()) << "still running after " << frames << " frames";
}

TEST(MenuExit, BackKeyOpensDialogAndAnswersNo) {
  GameHarness h(straight_to_menu());
  to_main_page(h);
  h.key(eng::Key::Back, false);
  h.run(25, false);
  ASSERT_EQ(h.w().count<tx::confirm>(), 1);
  // The answered dialog may still be there while it closes. Its id tells it from a second one that
  // the rebuilt page might open.
  const int dialog = h.w().first<tx::confirm>()->id();
  h.key(eng::Key::Back, false);
  EXPECT_EQ(h.w().first<tx::confirm>()->answer, -1);
  // The fade reaches its colour and rebuilds the page in its 20th update; the button's own animation ends then too.
  int most = 0;
  // Looks after every single update and keeps the highest number found, so a dialog that opens and
  // goes again is caught too. A count after the page has settled would miss it. Thirty updates
  // reach well past the 20th, where the rebuild happens.
  for (int i = 0; i < 30; ++i) {
    h.run(1, false);
    int open = 0;
    h.w().each<tx::confirm>([&](tx::confirm* d) { open += d->id() != dialog; });
    most = std::max(most, open);
  }
  settle(h);
  EXPECT_EQ(most, 0) << "no second dialog opens while the page is rebuilt";
  EXPECT_EQ(h.w().scene_name(), "rm_menu");
  EXPECT_EQ(h.w().count<tx::confirm>(), 0);
  EXPECT_EQ(h.w().count(tx::mb_exit), 1);
  EXPECT_EQ(h.w().count<tx::menu>(), 1);
  EXPECT_FALSE(h.w().ending());
}

TEST(MenuExit, LeaveButtonOnEveryPlatformButIos) {
  struct Case {
    const char* os;
    int count;
  };
  for (const Case& c : {Case{"ios", 0}, Case{"android", 1}, Case{"desktop", 1}}) {
    eng::Options o;
    o.os = c.os;
    GameHarness h(straight_to_menu(o));
    to_main_page(h);
    EXPECT_EQ(h.w().count(tx::mb_exit), c.count) << c.os;
    // On iOS there is no such button, so the places are checked only where one exists: 60 in from
    // the right edge and 180 up from the bottom.
    if (auto* e = h.w().first(tx::mb_exit)) {
      EXPECT_NEAR(e->x, h.w().view.w - 60, 1e-9) << c.os;
      EXPECT_NEAR(e->y, h.w().view.h - 180, 1e-9) << c.os;
    }
  }
}

TEST(MenuHowTo, PagesTurnAndButtonsDimAtTheEnds) {
  GameHarness h(straight_to_menu());
  to_main_page(h);
  tap_on(h, tx::mb_help);
  // Both buttons are kept for the whole test: turning a page changes their state but does not
  // rebuild the scene.
  auto* back = h.w().first<tx::howto_pageback>();
  auto* next = h.w().first<tx::howto_pagenext>();
  ASSERT_EQ(h.screens().page, 0);
  EXPECT_EQ(back->active, 0);
  EXPECT_EQ(next->active, 1);
  h.tap(back->x, back->y, false);
  EXPECT_EQ(back->activated, 0) << "a dimmed button ignores touches";
  // The press did not register at once; the extra updates show that no page turn arrives late
  // either.
  h.run(25, false);
  EXPECT_EQ(h.screens().page, 0);
  // The pages run from 0 to 8, so eight turns reach the last one, where the two buttons have
  // swapped roles.
  for (int p = 1; p <= 8; ++p) {
    tap_on<tx::howto_pagenext>(h);
    ASSERT_EQ(h.screens().page, p);
  }
  EXPECT_EQ(next->active, 0);
  EXPECT_EQ(back->active, 1);
  h.tap(next->x, next->y, false);
  h.run(25, false);
  EXPECT_EQ(h.screens().page, 8);
  tap_on<tx::howto_pageback>(h);
  EXPECT_EQ(h.screens().page, 7);
}

// The example's value is drawn at random, so six fixed seeds try several draws and a failing one
// can be repeated.
TEST(MenuHowTo, ExampleAddsUpToTheTarget) {
  for (int seed = 1; seed <= 6; ++seed) {
    eng::Options o;
    o.has_seed = true;
    o.seed = unsigned(seed);
    GameHarness h(straight_to_menu(o));
    to_main_page(h);
    tap_on(h, tx::mb_help);
    const tx::howto* ht = h.w().first<tx::howto>();
    EXPECT_GE(ht->value, 1);
    // The value must leave at least 4 of the target over: with a target of 13 it lies between 1
    // and 9.
    EXPECT_LE(ht->value, h.puzzle().value_to_reach - 4);
    // The value is a double, so being whole has to be checked separately.
    EXPECT_EQ(ht->value, std::floor(ht->value));
  }
}

// F1 is help where keys are the way to play: from the main, settings and score pages; the page that explains
// choosing tokens names the keys there and only there; the last page says the version and the licence.
TEST(MenuHowTo, F1OpensThePagesAndTheyNameTheKeysWhereKeysPlay) {
  // Every starting page gets a fresh game. The main page needs no further step; the other two are
  // opened by their buttons first.
  for (const int from : {int(tx::kPageMain), int(tx::kPageSettings), int(tx::kPageScores)}) {
    GameHarness h(straight_to_menu());
    to_main_page(h);
    if (from == tx::kPageSettings) tap_on(h, tx::mb_settings);
    if (from == tx::kPageScores) tap_on(h, tx::mb_podium);
    ASSERT_EQ(h.g().current_menu, from);
    h.key(eng::Key::F1, false);
    settle(h);
    EXPECT_EQ(h.g().current_menu, tx::kPageHowto) << from;
  }
  for (const char* os : {"desktop", "android", "ios"}) {
    eng::Options o;
    o.os = os;
    GameHarness h(straight_to_menu(o));
    to_main_page(h);
    tap_on(h, tx::mb_help);
    tx::howto* ht = h.w().first<tx::howto>();
    ASSERT_NE(ht, nullptr);
    // The text is fetched through the message table, so the search follows the game's language and
    // any change of wording.
    const std::string keys = tx::msg(h.w(), tx::Msg::howto_keys);
    std::string shown = ht->page_text();
    std::replace(shown.begin(), shown.end(), '#', ' ');  // the wrap's line breaks
    const bool named = shown.find(keys) != std::string::npos;
    EXPECT_EQ(named, std::string(os) == "desktop") << os << ": " << shown;
    EXPECT_EQ(ht->version_line(), "") << "only on the last page";
    // Jumps to the last page without turning the ones between; the version line was empty before
    // this and has to appear now.
    h.screens().page = ht->max_page;
    h.run(1, false);
    const std::string line = ht->version_line();
    // A search backwards from position 0 can match only at the very start, so this is a test for
    // the prefix; the rest of the version number is left open.
    EXPECT_EQ(line.rfind("Version 1.", 0), 0u) << line;
    EXPECT_NE(line.find(" - MIT licence"), std::string::npos) << line;
  }
}

}  // namespace
