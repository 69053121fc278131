// Build settings of the outside services: ad units, analytics ids, store pages and the maker's addresses.
#pragma once

namespace tx {

// Advertising, one set per system: settings of the build (TOLLIX_ADS_* in CMakeLists.txt).
constexpr const char* kAdsAndroidInterstitial = TOLLIX_ADS_ANDROID_INTERSTITIAL;
constexpr const char* kAdsAndroidBanner = TOLLIX_ADS_ANDROID_BANNER;
constexpr const char* kAdsAndroidTestDevice = TOLLIX_ADS_ANDROID_TEST_DEVICE;
constexpr const char* kAdsIosInterstitial = TOLLIX_ADS_IOS_INTERSTITIAL;
constexpr const char* kAdsIosBanner = TOLLIX_ADS_IOS_BANNER;
constexpr const char* kAdsIosTestDevice = TOLLIX_ADS_IOS_TEST_DEVICE;

// Analytics.
constexpr const char* kAnalyticsIosId = "UA-00000000-2";
constexpr const char* kAnalyticsOtherId = "UA-00000000-1";

// Store pages. The Android page carries "&reviewId=0" after the product's id.
constexpr const char* kStoreAndroid = "https://play.google.com/store/apps/details?id=com.vorngames.tollix&reviewId=0";
constexpr const char* kStoreIos = "https://apps.apple.com/app/tollix/id1000000000";

// The maker's pages. App links use schemes allowed by the TOLLIX_APP_LINK_SCHEMES build setting.
constexpr const char* kMakerIosArtist = "https://apps.apple.com/developer/vorn-games/id1000000001";
constexpr const char* kMakerGamesPage = "https://www.vorngames.com/en/games-2/";
constexpr const char* kMakerSocialApp = "fb://profile/vorngames";
constexpr const char* kMakerSocialWeb = "https://www.facebook.com/vorngames";
constexpr const char* kMakerMicroblogApp = "twitter://user?screen_name=vorngames";
constexpr const char* kMakerMicroblogWeb = "https://twitter.com/intent/follow?screen_name=vorngames";
constexpr const char* kMakerWebsite = "https://www.vorngames.com";
constexpr const char* kMakerMail = "mailto:contact@vorngames.com";

}  // namespace tx
