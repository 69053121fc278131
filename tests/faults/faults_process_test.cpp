// The real binary on storage that refuses writes even to root: a read-only mount, a file-size limit (the disk is
// "full"), a storage path through a file. It plays, quits by itself, and leaves what was there readable.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "tests/faults/fault_play.h"

namespace {

namespace fs = std::filesystem;
using tx_faults::ChildRun;
using tx_faults::read_text;
using tx_faults::run_binary;
using tx_faults::stores_problem;

constexpr int kCannotSetUp = 77;

size_t count_of(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

struct Played {
  ChildRun run;
  std::string script;
};

// Plays the scripted round with storage in `storage`; the script and dump live in `work`.
Played play(const std::string& storage, const std::string& work, const std::function<int()>& prepare = {}) {
  Played p;
  p.script = tx_faults::play_script(work + "/dump.json");
  tx_faults::write_text(work + "/play.txt", p.script);
  p.run = run_binary({"--headless", "--seed", "3", "--frames", "3000", "--storage", storage, "--script",
                      work + "/play.txt"},
                     prepare);
  return p;
}

// Tokens exist only on the playing field: a token tap that found one shows the round was reached, even where no
// dump could be written.
void expect_played(const Played& p) {
  EXPECT_EQ(p.run.signal, 0) << p.run.output;
  EXPECT_EQ(p.run.exit_code, 0) << p.run.output;
  EXPECT_NE(p.run.output.find("Program ended."), std::string::npos);
  EXPECT_LT(count_of(p.run.output, "no instance matches @token"), count_of(p.script, "tap @token"))
      << "the playing field was never reached";
}

class StorageRefusesWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    work = tx_test::make_temp_dir("work");
    storage = tx_test::make_temp_dir("store");
  }
  void TearDown() override {
    fs::remove_all(work);
    fs::remove_all(storage);
  }
  // A first run leaves the files a second run must not damage.
  void first_run() {
    const Played p = play(storage, work);
    ASSERT_EQ(p.run.exit_code, 0) << p.run.output;
    settings_before = read_text(storage + "/settings.ini");
    inventory_before = read_text(storage + "/inventory.json");
    ASSERT_FALSE(settings_before.empty());
  }
  std::string work, storage, settings_before, inventory_before;
};

TEST_F(StorageRefusesWrites, ReadOnlyMount) {
  first_run();
  const std::string dir = storage;
  // A read-only bind mount in a mount namespace of the child's own: no write succeeds there, not even root's.
  const Played p = play(storage, work, [dir] {
    if (::unshare(CLONE_NEWNS) != 0) return kCannotSetUp;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kCannotSetUp;
    if (::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0) return kCannotSetUp;
    if (::mount(nullptr, dir.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) return kCannotSetUp;
    return 0;
  });
  if (p.run.exit_code == kCannotSetUp) GTEST_SKIP() << "no mount namespaces here (needs CAP_SYS_ADMIN)";
  expect_played(p);
  EXPECT_NE(p.run.output.find("Read-only file system"), std::string::npos) << p.run.output;
  EXPECT_EQ(read_text(storage + "/settings.ini"), settings_before);
  EXPECT_EQ(read_text(storage + "/inventory.json"), inventory_before);
  EXPECT_TRUE(fs::exists(work + "/dump.json"));
}

TEST_F(StorageRefusesWrites, DiskFullAsAFileSizeLimit) {
  first_run();
  // Small enough that the settings file cannot be written whole, large enough for the first few values.
  const rlim_t limit = settings_before.size() / 2;
  const Played p = play(storage, work, [limit] {
    const rlimit r{limit, limit};
    return ::setrlimit(RLIMIT_FSIZE, &r) == 0 ? 0 : kCannotSetUp;
  });
  ASSERT_NE(p.run.exit_code, kCannotSetUp);
  expect_played(p);
  EXPECT_NE(p.run.output.find("File too large"), std::string::npos) << p.run.output;
  EXPECT_EQ(stores_problem(storage), "");
  EXPECT_EQ(read_text(storage + "/settings.ini"), settings_before) << "a half-written file replaced the old one";
}

TEST_F(StorageRefusesWrites, StoragePathThroughAFile) {
  tx_faults::write_text(storage + "/plain", "x");
  const Played p = play(storage + "/plain/tollix", work);
  expect_played(p);
  EXPECT_NE(p.run.output.find("Could not write"), std::string::npos) << p.run.output;
  EXPECT_EQ(read_text(storage + "/plain"), "x");
}

// A pipe in the place of a store file blocks a plain open for ever (no writer or reader ever comes). Each is opened
// without blocking, found not to be a file, said so on standard error and left alone; the game plays on.
TEST_F(StorageRefusesWrites, StoreFilesThatArePipesDoNotHangTheGame) {
  first_run();
  const char* const pipes[] = {"debug.log", "analytics.jsonl", "inventory.json", "notifications.json"};
  for (const char* name : pipes) {
    const std::string path = storage + "/" + name;
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << name;
  }
  // A hang ends with SIGALRM instead of holding up the test run.
  const Played p = play(storage, work, [] {
    ::alarm(120);
    return 0;
  });
  expect_played(p);
  for (const char* name : {"debug.log", "analytics.jsonl"}) {
    EXPECT_NE(p.run.output.find(storage + "/" + name + " is not a regular file; not using it."), std::string::npos)
        << name << "\n" << p.run.output;
    EXPECT_TRUE(fs::is_fifo(storage + "/" + name)) << name << " is left as it was";
  }
  EXPECT_EQ(stores_problem(storage), "");
}

// A script line the driver cannot carry out stops the run before its first frame, naming the file, line and reason.
TEST_F(StorageRefusesWrites, AScriptLineTheDriverCannotReadFailsTheRunBeforeItStarts) {
  const struct {
    const char* script;
    const char* said;  // after "FILE:"; empty: the script runs
  } cases[] = {
      {"5 key escape\n+5 quit\n", ""},
      {"5 key Escape\n+5 quit\n", "1: unknown key name 'Escape' (names are lower case)"},
      {"5 tap 1 2\n9 jump\n+5 quit\n", "2: unknown verb 'jump'"},
      {"5 tap 1 2 3\n+5 quit\n", "1: 'tap' takes at most 2 arguments"},
  };
  for (const auto& c : cases) {
    const std::string file = work + "/run.txt", dump = work + "/dump.json";
    fs::remove(dump);
    tx_faults::write_text(file, c.script);
    const ChildRun r = run_binary({"--headless", "--frames", "60", "--storage", storage, "--script", file,
                                   "--dump-state", dump});
    if (*c.said == 0) {
      EXPECT_EQ(r.exit_code, 0) << c.script << r.output;
      EXPECT_TRUE(fs::exists(dump)) << c.script;
      continue;
    }
    EXPECT_EQ(r.exit_code, 2) << c.script << r.output;
    EXPECT_NE(r.output.find(file + ":" + c.said + "\n"), std::string::npos) << c.script << r.output;
    EXPECT_EQ(r.output.find("Tollix starting up."), std::string::npos) << "no frame may run: " << r.output;
    EXPECT_FALSE(fs::exists(dump)) << c.script;
  }
  const ChildRun missing =
      run_binary({"--headless", "--frames", "60", "--storage", storage, "--script", work + "/none.txt"});
  EXPECT_EQ(missing.exit_code, 2) << missing.output;
  EXPECT_NE(missing.output.find(work + "/none.txt: cannot be read"), std::string::npos) << missing.output;
}

}  // namespace
