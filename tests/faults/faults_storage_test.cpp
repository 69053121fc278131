// Damaged stores and assets: the game starts, plays a round and quits, says what it found, and leaves no store
// file that does not read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>

#include "engine/render/gfx.h"
#include "engine/storage/storage.h"
#include "base/assets.h"
#include "base/messages.h"
#include "tests/faults/fault_play.h"

namespace {

namespace fs = std::filesystem;
using tx_faults::play_a_round;
using tx_faults::read_text;
using tx_faults::stores_problem;
using tx_faults::write_text;

std::string garbage(size_t n, unsigned seed) {
  std::mt19937 r(seed);
  std::string s(n, '\0');
  for (char& c : s) c = char(r() & 0xFF);
  return s;
}

// Files as a previous run of the game left them.
void previous_run(const std::string& dir) {
  tx_test::GameHarness h({}, dir);
  h.keep = true;
  h.start();
  h.run(10);
}

struct StorageCase {
  const char* name;
  std::function<void(const std::string& dir)> damage;
  const char* log_line;  // said at start-up
  std::function<void(const std::string& dir)> after;
};
void PrintTo(const StorageCase& c, std::ostream* os) { *os << c.name; }


class DamagedStorage : public ::testing::TestWithParam<StorageCase> {};

TEST_P(DamagedStorage, PlaysAndLeavesSoundStores) {
  const StorageCase& c = GetParam();
  const std::string dir = tx_test::make_temp_dir("fault");
  c.damage(dir);
  {
    tx_test::GameHarness h({}, dir);
    h.keep = true;
    h.start();
    if (*c.log_line) {
      EXPECT_TRUE(h.w().log().contains(c.log_line)) << "no debug line \"" << c.log_line << "\"";
    }
    EXPECT_TRUE(play_a_round(h)) << "no round was played";
    EXPECT_EQ(h.puzzle().value_to_reach, 11) << "the player's choices fall back to their defaults";
  }
  EXPECT_EQ(stores_problem(dir), "");
  if (c.after) c.after(dir);
  fs::remove_all(dir);
}

const StorageCase kStorageCases[] = {
    {"SettingsIsAFolder",
     [](const std::string& d) { fs::create_directory(d + "/settings.ini"); },
     "is a folder, not a file; using default values.",
     [](const std::string& d) { EXPECT_TRUE(fs::is_directory(d + "/settings.ini")); }},
    {"SettingsTruncated",
     [](const std::string& d) {
       previous_run(d);
       const std::string text = read_text(d + "/settings.ini");
       ASSERT_GT(text.size(), 40u);
       write_text(d + "/settings.ini", text.substr(0, text.size() / 2 + 3));
     },
     "", nullptr},
    {"SettingsBinaryGarbage",
     [](const std::string& d) { write_text(d + "/settings.ini", garbage(5000, 1)); },
     "settings.ini is damaged or of another version; starting from default settings.", nullptr},
    {"SettingsOf100MB",
     [](const std::string& d) {
       write_text(d + "/settings.ini", "[SETTINGS]\nversion=1\n");
       ASSERT_EQ(::truncate((d + "/settings.ini").c_str(), 100 << 20), 0);
     },
     "is too large (104857600 bytes); using default values.",
     [](const std::string& d) {
       EXPECT_LT(fs::file_size(d + "/settings.ini"), 1u << 20);
       EXPECT_EQ(tx_faults::files_named(d, "settings.ini.unreadable-").size(), 1u) << "the large file is kept aside";
     }},
    {"InventoryGarbage",
     [](const std::string& d) {
       previous_run(d);
       write_text(d + "/inventory.json", garbage(300, 2));
     },
     "Inventory could not be read; starting a fresh one.",
     [](const std::string& d) {
       eng::NumberMap m;
       ASSERT_TRUE(eng::map_load(d + "/inventory.json", m));
       EXPECT_EQ(m["version"], 1);
     }},
    {"InventoryIsAFolder",
     [](const std::string& d) { fs::create_directory(d + "/inventory.json"); }, "Could not write", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Faults, DamagedStorage, ::testing::ValuesIn(kStorageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A settings file that is there but cannot be read may be of this very version: it holds the player's name, tables
// and unsent results, so it is moved aside whole, never deleted, and the game starts as on a first start.
TEST(UnreadableSettings, AreKeptAsideWholeAndTheGameStartsAfresh) {
  // Each makes the file unreadable and gives the bytes it then holds.
  const struct {
    const char* what;
    bool needs_a_user;  // root reads a file whatever its permissions
    std::function<std::string(const std::string& path)> make_unreadable;
  } cases[] = {
      {"larger than the reader takes", false,
       [](const std::string& p) {
         const std::string text = read_text(p) + "\n[PAD]\nx=" + std::string(1100000, 'a') + "\n";
         write_text(p, text);
         return text;
       }},
      {"without read permission", true,
       [](const std::string& p) {
         const std::string text = read_text(p);
         fs::permissions(p, fs::perms::none);
         return text;
       }},
  };
  for (const auto& c : cases) {
    if (c.needs_a_user && ::geteuid() == 0) continue;
    const std::string dir = tx_test::make_temp_dir("unreadable");
    previous_run(dir);
    const std::string before = c.make_unreadable(dir + "/settings.ini");
    {
      tx_test::GameHarness h({}, dir);
      h.keep = true;
      h.start();
      EXPECT_TRUE(h.w().log().contains("settings.ini cannot be read; kept it as settings.ini.unreadable-")) << c.what;
      EXPECT_TRUE(play_a_round(h)) << c.what;
    }
    const std::vector<std::string> aside = tx_faults::files_named(dir, "settings.ini.unreadable-");
    ASSERT_EQ(aside.size(), 1u) << c.what;
    fs::permissions(aside[0], fs::perms::owner_read, fs::perm_options::add);
    EXPECT_EQ(read_text(aside[0]), before) << c.what << ": the kept file is the player's, byte for byte";
    EXPECT_EQ(stores_problem(dir), "") << c.what << ": a fresh settings file of this version";
    fs::remove_all(dir);
  }
}

// A copy of the assets, damaged, that the game is pointed at through TOLLIX_ASSET_DIR.
class AssetCopy {
 public:
  AssetCopy() : dir_(tx_test::make_temp_dir("assets")) {
    fs::copy(TOLLIX_ASSET_DIR, dir_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    ::setenv("TOLLIX_ASSET_DIR", dir_.c_str(), 1);
  }
  ~AssetCopy() {
    ::unsetenv("TOLLIX_ASSET_DIR");
    fs::remove_all(dir_);
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

// Removes message key `gap`: the catalogue, read until its first missing key, ends before it.
void cut_catalogue(const std::string& file, int gap) {
  std::string text = read_text(file), out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    const int key = line.empty() || !std::isdigit(static_cast<unsigned char>(line[0])) ? -1 : std::atoi(line.c_str());
    if (key != gap) out += line + "\n";
    at = end + 1;
  }
  write_text(file, out);
}

struct AssetCase {
  const char* name;
  std::function<void(const std::string& assets)> damage;
  const char* log_line;
  size_t messages;
};
void PrintTo(const AssetCase& c, std::ostream* os) { *os << c.name; }


class DamagedAssets : public ::testing::TestWithParam<AssetCase> {};

TEST_P(DamagedAssets, PlaysWithWhatIsThere) {
  const AssetCase& c = GetParam();
  AssetCopy assets;
  c.damage(assets.dir());
  eng::Options o;
  o.lang = "en";
  tx_test::GameHarness h(o);
  h.start();
  EXPECT_TRUE(h.w().log().contains(c.log_line)) << "no debug line \"" << c.log_line << "\"";
  EXPECT_EQ(h.g().mess.size(), c.messages);
  EXPECT_TRUE(play_a_round(h));
  // Texts the catalogue does not hold read as empty.
  EXPECT_EQ(tx::msg(h.w(), int(c.messages)), "");
  EXPECT_EQ(tx::msg(h.w(), 100000), "");
  EXPECT_EQ(tx::msg(h.w(), -1), "");
}

const AssetCase kAssetCases[] = {
    {"MessageFileMissing", [](const std::string& a) { fs::remove(a + "/english.ini"); }, "Message file not found", 0},
    // A gap at 10 leaves the score label and every panel text of the playing field without a text.
    {"MessageFileWithAGap", [](const std::string& a) { cut_catalogue(a + "/english.ini", 10); },
     "10 messages loaded.", 10},
    {"TokenImageMissing", [](const std::string& a) { fs::remove(a + "/images/swf_token.svg"); },
     "Image missing: swf_token.svg", 88},
    {"EveryImageMissing", [](const std::string& a) { fs::remove_all(a + "/images"); }, "Image missing: swf_play.svg",
     88},
};

INSTANTIATE_TEST_SUITE_P(Faults, DamagedAssets, ::testing::ValuesIn(kAssetCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Fonts come from the system's font packages; one that is gone by the time it is first drawn must not stop play.
TEST(DamagedAssets, FontFilesMissing) {
  tx_test::GameHarness h;
  for (int id = 0; id < tx::kFontCount; ++id)
    h.rt->gfx.register_font(id, eng::FontDesc{"/nonexistent/tollix-font-" + std::to_string(id) + ".ttf", 30});
  h.start();
  EXPECT_TRUE(play_a_round(h));
  EXPECT_GT(h.rt->gfx.text_draws(), 0);
}

}  // namespace
