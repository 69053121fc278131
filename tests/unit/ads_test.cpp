// Advertising: interstitial cadence and its log lines, banner requests, answers, placement and the house-ad layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "engine/platform/platform.h"
#include "services/ads.h"
#include "support/game_harness.h"

namespace {

using tx_test::GameHarness;

// Tests the advertising scripts inside the real headless game. Each test builds a GameHarness for
// one system with the options made here, runs a few frames, then calls the ad scripts directly or
// posts an answer itself. Results are read from three places: the log, the service state and the
// platform's AdsLayer. The layer answers a request only after kAnswerFrames frames, so most checks
// depend on how many frames ran between request and check.
eng::Options on(const char* os, int device_class = 0, bool offline = false) {
  eng::Options o;
  o.os = os;
  o.device_class = device_class;
  o.offline = offline;
  return o;
}

// Needs at least one logged line, and is meant to be read right after the call under test, before
// further frames can log something else.
const std::string& last_line(GameHarness& h) { return h.w().log().recent().back(); }

// Counts whole lines equal to the text; a line that merely contains it does not count.
int lines(GameHarness& h, const std::string& text) {
  const auto& r = h.w().log().recent();
  return int(std::count(r.begin(), r.end(), text));
}

eng::AdsLayer& layer(GameHarness& h) { return h.w().platform().ads(); }

// Started and still on the splash screen (no menu has asked for a banner yet).
void start(GameHarness& h, int frames = 3) {
  h.start();
  h.run(frames);
}

// Turns the device as the platform would: the renderer must be told the new size along with the
// device record. 1080 by 1920 becomes 1920 by 1080 with orientation 0, and turning back gives 1.
void rotate(GameHarness& h) {
  eng::Device& d = h.rt->device;
  std::swap(d.display_w, d.display_h);
  h.rt->gfx.set_display_size(d.display_w, d.display_h);
  d.orientation = d.display_w > d.display_h ? 0 : 1;
}

TEST(Ads, EveryThirdRoundStartShowsAReadyInterstitialAndSkipsOneNotReady) {
  GameHarness h(on("android"));
  start(h, 40);  // the load asked for at start-up has been answered
  ASSERT_EQ(layer(h).interstitial_status(), "Ready");
  struct Step {
    const char* line;
    double count_after;
    int shown_after;
  };
  // The counter starts at 3. Two calls only count down, to 2 and 1; the third shows the ad and
  // puts the counter back to 3.
  const Step first_cycle[] = {
      {"No interstitial yet! (2)...", 2, 0},
      {"No interstitial yet! (1)...", 1, 0},
      {"Show Interstitial", 3, 1},
  };
  for (const Step& s : first_cycle) {
    tx::ads_ShowInterstitial(h.w());
    EXPECT_EQ(last_line(h), s.line);
    EXPECT_EQ(h.services().inter_count, s.count_after) << s.line;
    EXPECT_EQ(layer(h).interstitials_shown(), s.shown_after) << s.line;
  }
  auto* card = h.w().first<tx::house_interstitial>();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(h.w().modal(), card);
  EXPECT_TRUE(h.w().device().paused);  // the ad covers the program

  // A tap closes the house ad, which must also lift the pause it put on the program.
  h.tap(320, 480);
  EXPECT_EQ(h.w().count<tx::house_interstitial>(), 0);
  EXPECT_FALSE(h.w().device().paused);
  // The next load has only just been asked for: the third call of the next cycle finds nothing ready and the
  // missed ad is not made up later.
  for (int i = 0; i < 3; ++i) tx::ads_ShowInterstitial(h.w());
  EXPECT_EQ(last_line(h), "Interstitial not ready yet.");
  // The counter starts over even though no ad was shown, so a miss costs a full cycle.
  EXPECT_EQ(h.services().inter_count, 3);
  EXPECT_EQ(layer(h).interstitials_shown(), 1);
  h.run(eng::AdsLayer::kAnswerFrames + 1);
  EXPECT_EQ(layer(h).interstitial_status(), "Ready");
  // An ad is ready now, but the call still only counts down from 3 to 2: readiness alone does not
  // bring an ad forward.
  tx::ads_ShowInterstitial(h.w());
  EXPECT_EQ(last_line(h), "No interstitial yet! (2)...");
}

// The units and test devices are the build's settings, one set per system.
TEST(Ads, EachSystemIsSetUpWithTheUnitsOfTheBuild) {
  const struct {
    const char* os;
    const char* interstitial;
    const char* banner;
    const char* test_device;
  } cases[] = {
      {"android", TOLLIX_ADS_ANDROID_INTERSTITIAL, TOLLIX_ADS_ANDROID_BANNER, TOLLIX_ADS_ANDROID_TEST_DEVICE},
      {"ios", TOLLIX_ADS_IOS_INTERSTITIAL, TOLLIX_ADS_IOS_BANNER, TOLLIX_ADS_IOS_TEST_DEVICE},
  };
  // A new harness for each row, because the units are set up when the game starts.
  for (const auto& c : cases) {
    GameHarness h(on(c.os));
    start(h);
    EXPECT_EQ(layer(h).interstitial_unit(), c.interstitial) << c.os;
    EXPECT_EQ(layer(h).test_device_id(), c.test_device) << c.os;
    EXPECT_EQ(h.services().bannerId, c.banner) << c.os;
  }
}

TEST(Ads, DesktopScriptsDoNothing) {
  GameHarness h(on("desktop"));
  start(h);
  EXPECT_TRUE(h.w().log().contains("Ads init OK."));
  // On desktop both calls return -1 and leave the counter at its starting 3, so not even the
  // countdown runs.
  EXPECT_EQ(tx::ads_ShowInterstitial(h.w()), -1);
  EXPECT_EQ(tx::ads_ForceInterstitial(h.w()), -1);
  EXPECT_EQ(h.services().inter_count, 3);
  tx::ads_AddBanner(h.w());
  // Longer than the wait for an answer, so a request made by mistake would have shown up by now.
  h.run(40);
  EXPECT_FALSE(layer(h).set_up());
  EXPECT_EQ(layer(h).banner_requests(), 0);
  EXPECT_EQ(layer(h).interstitial_loads(), 0);
  EXPECT_EQ(h.w().count<eng::house_ads>(), 0);
  EXPECT_EQ(h.g().banner, 0);
}

TEST(Ads, BannerSitsBottomCentreInPortraitAndTopRightInLandscape) {
  GameHarness h(on("android"));
  start(h);
  tx::ads_AddBanner(h.w());
  EXPECT_EQ(last_line(h), "Phone banner");
  h.run(eng::AdsLayer::kAnswerFrames - 1);
  EXPECT_EQ(h.g().banner, 0);  // the answer comes in the 30th frame after the request
  h.run(1);
  ASSERT_EQ(h.g().banner, 1);
  h.run(1);
  // A reference to the layer's live state: the loop below reads the new position through it after
  // each turn.
  const eng::BannerState& b = layer(h).banner();
  auto* a = h.w().first<tx::ads>();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->bw, b.width);
  EXPECT_EQ(a->bh, b.height);
  struct Expect {
    double position, x, y;
  };
  // A banner 640 wide and 100 high would sit at x = 540 - 320 = 220 and y = 1820 in portrait, and
  // at x = 1280, y = 0 in landscape.
  const Expect portrait{2, 1080.0 / 2 - b.width / 2.0, 1920.0 - b.height};
  const Expect landscape{1, 1920.0 - b.width, 0};
  // Each pass checks first and turns afterwards, so the third pass proves that the banner returns
  // to its portrait place.
  for (const Expect& e : {portrait, landscape, portrait}) {
    EXPECT_EQ(a->banner_position, e.position);
    EXPECT_DOUBLE_EQ(b.x, e.x);
    EXPECT_DOUBLE_EQ(b.y, e.y);
    rotate(h);
    h.run(2);
  }
}

TEST(Ads, AnswersChangeOnlyWhatTheyShould) {
  struct Case {
    const char* what;
    nlohmann::json data;
    double banner;
    int loads;         // interstitial loads asked for in all
    const char* line;  // logged, or "" for nothing
  };
  const Case cases[] = {
      {"banner not loaded", {{"type", "banner_load"}, {"loaded", false}}, 0, 1, ""},
      {"banner loaded", {{"type", "banner_load"}, {"loaded", true}, {"width", 640}, {"height", 100}}, 1, 1,
       "Banner loaded!"},
      {"type not a text", {{"type", 3}, {"loaded", true}}, 0, 1, ""},
      // Whatever it says, the next update finds nothing ready and asks again.
      {"interstitial failed", {{"type", "interstitial_load"}, {"loaded", false}}, 0, 2, "Interstitial loaded!"},
  };
  for (const Case& c : cases) {
    GameHarness h(on("android"));
    start(h);
    auto* a = h.w().first<tx::ads>();
    ASSERT_NE(a, nullptr);
    // Posted straight to the ads instance, past the layer, so the test controls the exact content
    // and needs one frame instead of the usual wait.
    h.w().post_async(a->id(), eng::AsyncMessage{"ads", c.data});
    h.run(1);
    EXPECT_EQ(h.g().banner, c.banner) << c.what;
    // One load is the one asked for at start-up. Only the interstitial answer leads to a second.
    EXPECT_EQ(layer(h).interstitial_loads(), c.loads) << c.what;
    // Holds in every row: after so few frames the start-up load is still open, and in the last row
    // a new one has just replaced it.
    EXPECT_EQ(h.services().interLoading, 1) << c.what;
    if (*c.line) {
      EXPECT_EQ(lines(h, c.line), 1) << c.what;
    }
    // The width must be the one in the answer; the other rows bring no banner to measure.
    if (c.banner == 1) {
      EXPECT_EQ(a->bw, 640) << c.what;
    }
  }
}

TEST(Ads, BannerAnswerArrivingOfflineLeavesNoBanner) {
  GameHarness h(on("android"));
  start(h);
  tx::ads_AddBanner(h.w());
  // The network goes after the request was accepted and before its answer is due. The request
  // count of 1 below shows that the answer was turned down, not the request.
  h.rt->device.network = false;
  h.run(eng::AdsLayer::kAnswerFrames + 1);
  EXPECT_EQ(layer(h).banner_requests(), 1);
  EXPECT_EQ(h.g().banner, 0);
  EXPECT_FALSE(layer(h).banner().shown);
}

TEST(Ads, TabletClassesGetSizeCodeFour) {
  struct Case {
    const char* os;
    int device_class, size_code;
    const char* line;
  };
  // Classes 2 and 3 give size code 4 on ios, while 0, 1 and 4 give 1; android is tried with 2 and
  // 0 and follows the same rule.
  const Case cases[] = {
      {"ios", 0, 1, "Phone banner"},   {"ios", 1, 1, "Phone banner"},   {"ios", 2, 4, "Tablet banner"},
      {"ios", 3, 4, "Tablet banner"},  {"ios", 4, 1, "Phone banner"},   {"android", 2, 4, "Tablet banner"},
      {"android", 0, 1, "Phone banner"},
  };
  for (const Case& c : cases) {
    GameHarness h(on(c.os, c.device_class));
    start(h);
    tx::ads_addbanner_addbanner(h.w());
    EXPECT_EQ(last_line(h), c.line) << c.os << " " << c.device_class;
    // The size code is read only once the answer has had time to arrive.
    h.run(eng::AdsLayer::kAnswerFrames + 1);
    EXPECT_EQ(layer(h).banner().size_code, c.size_code) << c.os << " " << c.device_class;
    EXPECT_EQ(layer(h).banner().unit, h.services().bannerId);
  }
}

TEST(Ads, SecondBannerRequestWhileOneShowsOnlyLogs) {
  GameHarness h(on("android"));
  start(h);
  tx::ads_AddBanner(h.w());
  h.run(eng::AdsLayer::kAnswerFrames + 1);
  ASSERT_EQ(h.g().banner, 1);
  tx::ads_addbanner_addbanner(h.w());
  EXPECT_EQ(last_line(h), "There was a banner already!");
  // Still 1: the second call stopped at its log line and sent nothing to the layer.
  EXPECT_EQ(layer(h).banner_requests(), 1);
  tx::ads_RemoveBanner(h.w());
  EXPECT_EQ(last_line(h), "Remove banner");
  EXPECT_EQ(h.g().banner, 0);
  EXPECT_FALSE(layer(h).banner().shown);
}

TEST(Ads, OfflineNoBannerAndNoNewInterstitialLoadUntilOnline) {
  // Offline from the very start, so the load made at set-up already fails.
  GameHarness h(on("android", 0, true));
  start(h, 40);
  // The load asked for at set-up failed; no new one is started while offline.
  EXPECT_EQ(h.services().interLoading, 0);
  EXPECT_EQ(layer(h).interstitial_loads(), 1);
  EXPECT_NE(layer(h).interstitial_status(), "Ready");
  tx::ads_AddBanner(h.w());
  h.run(40);
  EXPECT_EQ(layer(h).banner_requests(), 0);
  EXPECT_EQ(layer(h).interstitial_loads(), 1);
  h.rt->device.network = true;
  // One frame with the network back is enough for the update to ask again, which brings the loads
  // to 2.
  h.run(1);
  EXPECT_EQ(layer(h).interstitial_loads(), 2);
  h.run(eng::AdsLayer::kAnswerFrames + 1);
  EXPECT_EQ(layer(h).interstitial_status(), "Ready");
}

}  // namespace
