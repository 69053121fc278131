// The user's environment as a desktop program reads it: language order, XDG user folders, fonts by family.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/storage/desktop_dirs.h"
#include "engine/render/font_lookup.h"
#include "engine/platform/locale.h"
#include "engine/storage/storage.h"

namespace {

using Env = std::map<std::string, std::string>;

// The returned function holds a reference to the map, so it may be used only while that map lives;
// a map written inline in a call lasts until the full expression ends. A missing name gives
// nullptr and a variable set to nothing gives "", which lets the cases tell unset from empty.
eng::EnvLookup lookup(const Env& env) {
  return [&env](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
}

// LANGUAGE outranks even LC_ALL, and its first entry decides: "es_MX:fr" gives "es". When that
// entry is empty, as in ":fr", the result comes from LANG ("es") and not from the later "fr".
TEST(Locale, TakesTheFirstVariableSetInPosixOrder) {
  struct Case {
    Env env;
    const char* want;
  } cases[] = {
      {{}, "en"},
      {{{"LANG", "es_ES.UTF-8"}}, "es"},
      {{{"LANG", "fr"}}, "fr"},
      {{{"LANG", "C.UTF-8"}}, "en"},
      {{{"LANG", "POSIX"}}, "en"},
      {{{"LANG", "de_DE.UTF-8"}}, "de"},
      {{{"LANG", "pt_BR.UTF-8@euro"}}, "pt"},
      {{{"LANG", "es_ES.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, "fr"},
      {{{"LANG", "es_ES"}, {"LC_MESSAGES", "fr_FR"}, {"LC_ALL", "de_DE"}}, "de"},
      // The first one set decides, even when it asks for no translation.
      {{{"LANG", "es_ES"}, {"LC_ALL", "C"}}, "en"},
      // An empty variable counts as unset.
      {{{"LANG", "fr_FR"}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}}, "fr"},
      {{{"LANGUAGE", "fr:es"}, {"LC_ALL", "es_ES"}}, "fr"},
      {{{"LANGUAGE", "es_MX:fr"}, {"LANG", "fr_FR"}}, "es"},
      {{{"LANGUAGE", ""}, {"LANG", "es_ES"}}, "es"},
      {{{"LANGUAGE", ":fr"}, {"LANG", "es_ES"}}, "es"},
      {{{"LANG", "FR_fr"}}, "fr"},
      {{{"LANG", "../x"}}, "en"},
  };
  for (const auto& c : cases) {
    std::string text;
    for (const auto& [k, v] : c.env) text += k + "=" + v + " ";
    EXPECT_EQ(eng::language_from_env(lookup(c.env)), c.want) << text;
  }
}

// Works on a real folder whose name carries the process id, so test processes running at the same
// time do not overwrite each other's files.
class UserDirs : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("tollix-userdirs-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / ".config");
    home_ = dir_.string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // A failed ASSERT here leaves only this helper; the calling test carries on and its own checks
  // then run.
  void write(const std::string& text) { ASSERT_TRUE(eng::atomic_write(home_ + "/.config/user-dirs.dirs", text)); }

  std::filesystem::path dir_;
  std::string home_;
};

TEST_F(UserDirs, ReadsTheUserDirsFileWithHomeExpanded) {
  write("# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  Env env{{"HOME", home_}};
  EXPECT_EQ(eng::xdg_user_dir("PICTURES", lookup(env)), home_ + "/Bilder");
  EXPECT_EQ(eng::xdg_user_dir("MUSIC", lookup(env)), "");
  env["XDG_PICTURES_DIR"] = "/srv/pictures";  // the environment wins
  EXPECT_EQ(eng::xdg_user_dir("PICTURES", lookup(env)), "/srv/pictures");
}

// In the last case "$HOME" is only the start of a longer name: replacing it as a bare prefix would
// give the home path followed by "WORK/x".
TEST_F(UserDirs, RefusesLinesThatNameNoUsableFolder) {
  const char* bad[] = {
      "XDG_PICTURES_DIR=\"$HOME\"\n",           // the home folder itself means "none"
      "XDG_PICTURES_DIR=\"relative/path\"\n",   // only absolute paths and $HOME/... are allowed
      "XDG_PICTURES_DIR=$HOME/unquoted\n",
      "XDG_PICTURES_DIR=\"$HOMEWORK/x\"\n",
  };
  for (const char* text : bad) {
    write(text);
    EXPECT_EQ(eng::xdg_user_dir("PICTURES", lookup({{"HOME", home_}})), "") << text;
  }
  // A good line through the same path shows that the empty results above came from the lines
  // themselves and not from a file that was never read.
  write("XDG_PICTURES_DIR=\"/data/shots\"\n");
  EXPECT_EQ(eng::xdg_user_dir("PICTURES", lookup({{"HOME", home_}})), "/data/shots");
  // HOME points to a folder without the file, so the answer can come only through XDG_CONFIG_HOME.
  EXPECT_EQ(eng::xdg_user_dir("PICTURES", lookup({{"HOME", "/nowhere"}, {"XDG_CONFIG_HOME", home_ + "/.config"}})),
            "/data/shots");
}

// Each request gets one result at its own index, with "" for a family that is not found. The
// second request also shows that letter case in the family name does not matter.
TEST(FontLookup, FindsInstalledFamiliesAndRefusesOthers) {
  // Liberation is one of the packages the game depends on.
  const std::vector<std::string> files = eng::find_font_files(
      {{"Liberation Sans", "Bold"}, {"liberation sans", "Regular"}, {"No Such Family Anywhere", "Bold"}, {"", ""}});
  // Must stop the test on a mismatch, since the lines below index up to 3.
  ASSERT_EQ(files.size(), 4u);
  EXPECT_NE(files[0].find("LiberationSans-Bold"), std::string::npos) << files[0];
  EXPECT_NE(files[1].find("LiberationSans-Regular"), std::string::npos) << files[1];
  EXPECT_EQ(files[2], "");
  EXPECT_EQ(files[3], "");
}

}  // namespace
