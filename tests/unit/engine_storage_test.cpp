// Storage area: atomic writes under failure, the tolerant INI service, number text, the JSON map and the debug log.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <random>

#include "engine/core/log.h"
#include "engine/storage/storage.h"

namespace fs = std::filesystem;
using eng::IniFile;

namespace {

// A text with its NUL bytes, which a plain literal would cut off.
template <size_t N>
std::string bytes(const char (&s)[N]) {
  // N counts the NUL that the compiler adds at the end, so bytes("a\0b") has N = 4 and gives three
  // characters.
  return std::string(s, N - 1);
}

// Gives each test a new folder of its own, so names() can list exactly what the test left there,
// stray temporary files included.
class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp() writes the folder's real name over the X's, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/tollix-storage-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    log_.set_quiet(true);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // Writes past the storage calls, so the starting state does not depend on the code under test.
  // The stream is a temporary that closes at the end of the statement, so the data is in the file
  // on return.
  void put(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }
  // Reads the way the game does, so while syncs are held it returns the waiting content; on_disk()
  // shows the file itself.
  std::string get(const std::string& name) const {
    std::string s;
    EXPECT_TRUE(eng::read_file(path(name), s)) << name;
    return s;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted for comparison.
    std::sort(out.begin(), out.end());
    return out;
  }

  std::string dir_;
  eng::Log log_;
};

// --- atomic writes -------------------------------------------------------------------------------------------

// Scratch writes (a replayed game's) go in place, the others by a temporary file: the same file either way.
TEST_F(StorageTest, AtomicWriteReplacesTheFileAndLeavesNoTemporaryFile) {
  for (const bool scratch : {false, true}) {
    // The optional lets the second pass alone hold a ScratchWrites, which ends with that pass.
    std::optional<eng::ScratchWrites> hold;
    if (scratch) hold.emplace();
    ASSERT_TRUE(eng::atomic_write(path("settings.ini"), "first")) << scratch;
    // The "end" after 300000 characters would be missing if a long write were cut short.
    ASSERT_TRUE(eng::atomic_write(path("settings.ini"), std::string(300000, 'x') + "end", &log_));
    EXPECT_EQ(get("settings.ini"), std::string(300000, 'x') + "end");
    // Going from 300003 bytes to none shows that a write in place drops the old tail too.
    ASSERT_TRUE(eng::atomic_write(path("settings.ini"), ""));
    EXPECT_EQ(get("settings.ini"), "") << scratch;
    EXPECT_EQ(names(), std::vector<std::string>{"settings.ini"});
    EXPECT_TRUE(log_.recent().empty());
  }
}

// Two holds are nested here. The end of the inner one must leave the outer in force, and reads
// must give the new content all along. After the release no waiting files may remain beside the
// two real ones.
TEST_F(StorageTest, WritesWhileSyncsAreDeferredLandWholeAtOnce) {
  eng::DeferredSyncs outer;
  {
    eng::DeferredSyncs inner;
    ASSERT_TRUE(eng::atomic_write(path("settings.ini"), "first", &log_));
  }
  EXPECT_EQ(get("settings.ini"), "first");
  const std::string big = std::string(300000, 'x') + "end";
  ASSERT_TRUE(eng::atomic_write(path("settings.ini"), big, &log_));
  EXPECT_EQ(get("settings.ini"), big);
  outer.release();
  outer.release();  // a second release is no second hold let go
  ASSERT_TRUE(eng::atomic_write(path("window.ini"), "after", &log_));
  EXPECT_EQ(get("window.ini"), "after");
  EXPECT_EQ(names(), (std::vector<std::string>{"settings.ini", "window.ini"}));
  EXPECT_TRUE(log_.recent().empty());
}

// What is on the disk under that name, past the storage calls.
std::string on_disk(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  // Keeps a file that cannot be opened apart from an empty one, which gives "".
  if (!in) return "(none)";
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Held syncs never rename a file into place before its data is on the disk: the new content waits in its own
// file, which the game's reads take for the old one, and the release puts it in place.
TEST_F(StorageTest, WritesWhileSyncsAreHeldWaitBesideTheOldFileUntilTheRelease) {
  put("settings.ini", "old");
  {
    eng::DeferredSyncs hold;
    ASSERT_TRUE(eng::atomic_write(path("settings.ini"), "new", &log_));
    // A second write under the hold replaces the waiting content, so reads give "newer" while the
    // disk still has "old".
    ASSERT_TRUE(eng::atomic_write(path("settings.ini"), "newer", &log_));
    EXPECT_EQ(on_disk(path("settings.ini")), "old");
    EXPECT_EQ(get("settings.ini"), "newer");

    // No file of this name is on the disk yet, so existence and deletion have to go by the waiting
    // file alone.
    ASSERT_TRUE(eng::atomic_write(path("notifications.json"), "[]", &log_));
    EXPECT_EQ(on_disk(path("notifications.json")), "(none)");
    EXPECT_TRUE(eng::file_exists(path("notifications.json")));
    EXPECT_TRUE(eng::file_delete(path("notifications.json")));
    EXPECT_FALSE(eng::file_exists(path("notifications.json")));

    // Renaming a file that is still waiting must carry its content to the new name, and the
    // release must then put it there and not under the old one.
    ASSERT_TRUE(eng::atomic_write(path("inventory.json"), "{}", &log_));
    EXPECT_TRUE(eng::file_rename(path("inventory.json"), path("inventory.json.aside")));
    EXPECT_FALSE(eng::file_exists(path("inventory.json")));
    EXPECT_EQ(get("inventory.json.aside"), "{}");
    // The three are the old settings.ini, its waiting file and the one for inventory.json.aside;
    // the deleted notifications.json has left nothing.
    EXPECT_EQ(names().size(), 3u) << "the old file and one waiting file for each name still written";
  }
  EXPECT_EQ(on_disk(path("settings.ini")), "newer");
  EXPECT_EQ(on_disk(path("inventory.json.aside")), "{}");
  EXPECT_EQ(names(), (std::vector<std::string>{"inventory.json.aside", "settings.ini"}));
  EXPECT_TRUE(log_.recent().empty());
}

// A program that exits while the syncs are held keeps its writes, and a later write that fails half way (here
// past a file-size limit) leaves the one waiting before it.
TEST_F(StorageTest, HeldWritesReachTheDiskAtExitAndSurviveAFailedLaterOne) {
  // The exit is what is being tested, so it needs a process of its own, which also keeps the
  // file-size limit away from the other tests.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Never released: std::exit runs no destructor of this frame, so the exit itself puts the files in place.
    eng::DeferredSyncs held;
    // A failed expectation in the child would not reach the parent's test result, so the child
    // gathers its checks in ok and reports them by its exit code.
    bool ok = eng::atomic_write(path("settings.ini"), "kept");
    // Exceeding the limit raises SIGXFSZ, which would kill the child; when it is ignored, the
    // write returns an error instead.
    std::signal(SIGXFSZ, SIG_IGN);
    // 64 bytes leave room for "kept" but not for the 1000 characters that follow.
    rlimit small{64, 64};
    setrlimit(RLIMIT_FSIZE, &small);
    ok = ok && !eng::atomic_write(path("settings.ini"), std::string(1000, 'x'));
    std::string seen;
    ok = ok && eng::read_file(path("settings.ini"), seen) && seen == "kept";
    // std::exit runs the handlers registered for exit and the destructors of static objects, which
    // _exit would skip.
    std::exit(ok ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(on_disk(path("settings.ini")), "kept");
  EXPECT_EQ(names(), std::vector<std::string>{"settings.ini"});
}

// The two targets fail for different reasons, a parent folder that does not exist and a folder
// already bearing the name. The file kept inside shows that the folder was neither emptied nor
// replaced.
TEST_F(StorageTest, AtomicWriteThatCannotCompleteChangesNothingAndSaysWhy) {
  // Root ignores folder permissions, so failure comes from a missing folder and from a folder in the file's place.
  ASSERT_EQ(::mkdir(path("settings.ini").c_str(), 0755), 0);
  put("settings.ini/keep", "inside");
  for (const std::string& target : {path("missing/settings.ini"), path("settings.ini")}) {
    // A new log for each target, so a line from the first failure cannot pass for the second's.
    eng::Log log;
    log.set_quiet(true);
    EXPECT_FALSE(eng::atomic_write(target, "new data", &log)) << target;
    EXPECT_TRUE(log.contains("Could not write " + target)) << target;
  }
  EXPECT_TRUE(fs::is_directory(path("settings.ini")));
  EXPECT_EQ(get("settings.ini/keep"), "inside");
  EXPECT_EQ(names(), std::vector<std::string>{"settings.ini"});
}

// Runs the write in a child because the lowered limit would otherwise hold for the rest of the
// test program.
TEST_F(StorageTest, AtomicWriteOnAFullDiskKeepsTheOldFile) {
  put("settings.ini", "[SETTINGS]\nversion=1\n");
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A small file-size limit stands in for a full disk; with SIGXFSZ ignored the write fails instead of killing.
    std::signal(SIGXFSZ, SIG_IGN);
    // At 4096 of 100000 bytes the write breaks off part way, which is the case where writing
    // straight over the old file would have lost it.
    rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    bool ok = eng::atomic_write(path("settings.ini"), std::string(100000, 'y'));
    ::_exit(ok ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the writer was killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a write past the limit reported success";
  EXPECT_EQ(get("settings.ini"), "[SETTINGS]\nversion=1\n");
  // The half-written temporary file must be gone as well.
  EXPECT_EQ(names(), std::vector<std::string>{"settings.ini"});
}

// With a limit of 100 bytes, a file of exactly 100 is read and one of 101 is refused. A refused
// read must also empty the output, so the caller cannot mistake "stale" for content.
TEST_F(StorageTest, ReadFileRefusesWhatIsNotASmallRegularFile) {
  put("small", "12345");
  put("exact", std::string(100, 'a'));
  put("over", std::string(101, 'a'));
  fs::create_directory(path("folder"));
  // Opening a pipe for reading normally blocks until someone opens it for writing.
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0644), 0);  // must not hang waiting for a writer
  struct Case {
    const char* name;
    bool ok;
    size_t size;
  } cases[] = {{"small", true, 5}, {"exact", true, 100}, {"over", false, 0},
               {"folder", false, 0}, {"pipe", false, 0},  {"absent", false, 0}};
  for (const auto& c : cases) {
    std::string out = "stale";
    EXPECT_EQ(eng::read_file(path(c.name), out, 100), c.ok) << c.name;
    EXPECT_EQ(out.size(), c.size) << c.name;
  }
  EXPECT_TRUE(eng::file_exists(path("small")));
  EXPECT_FALSE(eng::file_exists(path("folder")));
  EXPECT_TRUE(eng::file_delete(path("small")));
  EXPECT_FALSE(eng::file_exists(path("small")));
  // The file is already gone, so a second delete reports false.
  EXPECT_FALSE(eng::file_delete(path("small")));
}

// --- number text ---------------------------------------------------------------------------------------------

TEST(NumberText, WholeNumbersHaveNoDecimalsAndOthersTheShortestExactForm) {
  // Infinity and NaN are written as 0, and so is -0.0, without its sign. 0.1 + 0.2 needs all 17
  // digits, since a shorter text would read back as a different double.
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double v;
    const char* text;
  } cases[] = {{11, "11"},    {-1, "-1"},          {0, "0"},         {-0.0, "0"},
               {0.7, "0.7"},  {-99, "-99"},        {2.5, "2.5"},     {90000000, "90000000"},
               {1e16, "10000000000000000"},        {0.1 + 0.2, "0.30000000000000004"},
               {std::nan(""), "0"},                {inf, "0"},       {-inf, "0"}};
  for (const auto& c : cases) EXPECT_EQ(eng::number_text(c.v), c.text) << c.v;

  // The text must give back the very same double, up to the ends of the range: DBL_MAX, the
  // smallest normal number and 5e-324, the smallest above zero.
  for (double v : {1.0 / 3, -2.0 / 3, 1e-7, 1e20, -1e300, 123456789.125, DBL_MAX, DBL_MIN, 5e-324, 0.7 * 3})
    EXPECT_EQ(eng::parse_number(eng::number_text(v)), v) << eng::number_text(v);
}

// Reading stops at the first character that cannot belong to the number, so "1,5" gives 1 and
// "0x10" gives 0. Text without a number, a second sign, the words for NaN and infinity, and a
// number too large for a double all give 0.
TEST(NumberText, ParseReadsALeadingNumberAndNothingElse) {
  struct Case {
    const char* text;
    double v;
  } cases[] = {{"11", 11},    {"  -4.5xyz", -4.5}, {"+3", 3},        {"12abc", 12},   {".5", 0.5},
               {"1e3", 1000}, {"1,5", 1},          {"abc", 0},       {"", 0},         {"-", 0},
               {"+-1", 0},    {"nan", 0},          {"inf", 0},       {"-infinity", 0}, {"1e999", 0},
               {"0x10", 0},   {"\t\n7", 7},        {"-0.25e1", -2.5}};
  for (const auto& c : cases) EXPECT_EQ(eng::parse_number(c.text), c.v) << '"' << c.text << '"';
  // A NUL ends the number like other foreign characters, so the 9 after it is not read.
  EXPECT_EQ(eng::parse_number(std::string("5\0" "9", 3)), 5);
}

// The text the desktop build always wrote with to_chars, and how it read it back with from_chars: files written
// by any earlier build, or by the browser's, must read and write the same.
std::string to_chars_text(double v) {
  // The test for zero also catches -0.0, which to_chars would write as "-0".
  if (!std::isfinite(v) || v == 0) return "0";
  char buf[64];
  // Whole numbers below 1e17 are forced into plain digits, because the shortest form of 1e16 would
  // be "1e+16". The longest result here fits well within 64 characters.
  std::to_chars_result r = (v == std::trunc(v) && std::fabs(v) < 1e17)
                               ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                               : std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

double from_chars_number(const std::string& s) {
  const char* p = s.data();
  const char* end = p + s.size();
  while (p < end && *p && std::strchr(" \t\n\r\v\f", *p)) ++p;
  // from_chars takes neither leading blanks nor a plus sign, so both are consumed by hand. It does
  // take a minus, so a second sign is refused here, or "+-1" would read as -1.
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p < end && (*p == '+' || *p == '-')) return 0;
  double v = 0;
  std::from_chars_result r = std::from_chars(p, end, v, std::chars_format::general);
  // from_chars reports a number out of range as an error but accepts "nan" and "inf", hence the
  // second check.
  if (r.ec != std::errc() || !std::isfinite(v)) return 0;
  return negative ? -v : v;
}

// Runs both directions over a large set of doubles against the two reference functions above, so a
// difference in even one digit shows.
TEST(NumberText, WritesAndReadsExactlyAsToCharsAndFromChars) {
  std::vector<double> values;
  // Powers of two and ten and their neighbours: the rounding interval is lopsided just above a power of two.
  for (int e = -1074; e <= 1023; ++e) {
    // The exponents from -1074 to 1023 cover each power of two that a double can hold, subnormal
    // ones included.
    const double p = std::ldexp(1.0, e);
    values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 1e308)});
  }
  for (int e = -323; e <= 308; ++e) {
    const double p = std::pow(10.0, e);
    // At the top end 9.5 * p overflows to infinity, which both writers must turn into "0".
    values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 1e308), 9.5 * p, 1.25 * p});
  }
  // Round where the game's numbers live, across 2^53 and 1e17, and any bit pattern at all.
  for (double v : {9007199254740992.0, 9007199254740993.0, 1e17, 99999999999999984.0, 123456789012345678.0})
    values.insert(values.end(), {v, std::nextafter(v, 0.0), std::nextafter(v, 1e308)});
  // A fixed seed makes a failure come back on the next run.
  std::mt19937_64 gen(20270104);
  for (int i = 0; i < 100000; ++i) {
    const uint64_t bits = gen();
    double v;
    // Copying the raw bits reaches NaNs, infinities and subnormals, which arithmetic on random
    // numbers would hardly give.
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);
    // The random shift spreads the whole numbers over all magnitudes instead of crowding them near
    // 2^63.
    values.push_back(static_cast<double>(static_cast<int64_t>(gen() >> (gen() % 64))));
    values.push_back(static_cast<double>(gen() % 1000000) / 1000.0);
  }
  int shown = 0;
  for (double v : {1.0, -1.0})
    for (double x : values) {
      const double signed_x = v * x;
      const std::string want = to_chars_text(signed_x);
      const std::string got = eng::number_text(signed_x);
      // shown goes up with each mismatch, but only the first ten are printed; the check after the
      // loops then fails with the full count.
      if (got != want && shown++ < 10) ADD_FAILURE() << "number_text(" << want << ") gave " << got;
      // Parses the reference text and not number_text()'s, so a fault in writing cannot hide or
      // cause one in reading.
      const double read = eng::parse_number(want);
      if (!(read == from_chars_number(want)) && shown++ < 10) ADD_FAILURE() << "parse_number(" << want << ")";
    }
  EXPECT_EQ(shown, 0);
  // What people and other programs write: the leading number, read the same way.
  for (const char* text : {"1e-400", "4.9e-324", "2.4e-320", "1.7976931348623157e308", "1.8e308", "00012.50",
                           "5.", "-.5e+2", ".e1", "1e", "1e+", "0.000000000000000000000000000001", "  +7 ", "0X1P3",
                           "- 3", "1_000", "123456789012345678901234567890"})
    EXPECT_EQ(eng::parse_number(text), from_chars_number(text)) << '"' << text << '"';
}

// --- the INI service -----------------------------------------------------------------------------------------

TEST_F(StorageTest, IniKeepsTextsAndNumbersAcrossAFile) {
  IniFile w;
  ASSERT_TRUE(w.open(path("settings.ini"), &log_));
  // These values hold characters that mean something elsewhere in the format: an = splits only at
  // its first place in a line, and ; and # inside a value start no comment.
  const std::pair<const char*, const char*> texts[] = {
      {"player_name", "VORN games"}, {"empty", ""},          {"marker", "INV"},
      {"equals", "a=b=c"},           {"utf8", "Jos\xc3\xa9"}, {"table", "1,2;3|4#5"}};
  const std::pair<const char*, double> numbers[] = {{"absent_marker", -99}, {"music", 0.7},     {"value", 11},
                                                    {"version", -1},        {"zero", 0},        {"id", 90000000},
                                                    {"third", 1.0 / 3},     {"tiny", 1e-7},     {"huge", 1e20}};
  for (const auto& [k, v] : texts) w.write_string("HISCORES", k, v);
  for (const auto& [k, v] : numbers) w.write_real("SETTINGS", k, v);
  ASSERT_TRUE(w.close());

  std::string file = get("settings.ini");
  // Checks the text itself, since a value such as 0.70 would also read back correctly.
  EXPECT_NE(file.find("music=0.7\n"), std::string::npos) << file;
  EXPECT_NE(file.find("value=11\n"), std::string::npos) << file;

  IniFile r;
  ASSERT_TRUE(r.open(path("settings.ini"), &log_));
  for (const auto& [k, v] : texts) {
    EXPECT_TRUE(r.has_key("HISCORES", k)) << k;
    EXPECT_EQ(r.read_string("HISCORES", k, "fallback"), v) << k;
  }
  // The default of -12345 is not among the stored numbers, so a lost key cannot pass unnoticed.
  for (const auto& [k, v] : numbers) EXPECT_EQ(r.read_real("SETTINGS", k, -12345), v) << k;
  EXPECT_EQ(r.read_real("SETTINGS", "missing", -99), -99);
  EXPECT_EQ(r.read_string("SETTINGS", "missing", "INV"), "INV");
  EXPECT_EQ(r.read_real("HISCORES", "player_name", -99), 0) << "a text that is not a number reads as 0";
  EXPECT_FALSE(r.has_key("hiscores", "empty")) << "names are exact";
  EXPECT_TRUE(r.close());
}

// A line that cannot be understood is skipped and the section before it stays in force: after
// "[broken", j still lands in S. A header must start its line, so with binary bytes before [S] the
// section never opens and k belongs to the nameless one.
TEST(IniParse, ToleratesTheShapesFilesComeIn) {
  struct Case {
    const char* name;
    std::string text;
    const char* section;
    std::string key;
    bool present;
    std::string value;
  } cases[] = {
      {"crlf", "[S]\r\nk = v \r\n", "S", "k", true, "v"},
      {"blanks", "[ S ]\n  key\t=\t value  \n", "S", "key", true, "value"},
      {"comment ;", "[S]\n; k=1\nk=3\n", "S", "k", true, "3"},
      {"comment #", "[S]\n  # j=2\n", "S", "j", false, ""},
      {"equals in value", "[S]\nurl=a=b=c\n", "S", "url", true, "a=b=c"},
      {"line without =", "[S]\njunk line\nk=1", "S", "k", true, "1"},
      {"truncated key", "[S]\nk=1\nlon", "S", "lon", false, ""},
      {"truncated header", "[S]\nk=1\n[T", "S", "k", true, "1"},
      {"broken header", "[S]\n[broken\nj=2\n", "S", "j", true, "2"},
      {"before any section", "top=1\n[S]\nk=2\n", "", "top", true, "1"},
      {"first of equal keys", "[S]\nk=1\nk=2\n", "S", "k", true, "1"},
      {"section again", "[S]\na=1\n[T]\nb=2\n[S]\nc=3\n", "S", "c", true, "3"},
      {"empty value", "[S]\nk=\n", "S", "k", true, ""},
      {"empty key", "[S]\n=5\n", "S", "", false, ""},
      {"nul in value", bytes("[S]\nk=a\0b\n"), "S", "k", true, bytes("a\0b")},
      {"nul in key", bytes("[S]\nk\0=1\n"), "S", bytes("k\0"), true, "1"},
      {"binary before header", bytes("\xff\xfe\0\x01[S]\x80\nk=1\n"), "", "k", true, "1"},
      {"nothing", "", "S", "k", false, ""},
  };
  for (const auto& c : cases) {
    IniFile ini;
    ini.parse(c.text);
    EXPECT_EQ(ini.has_key(c.section, c.key), c.present) << c.name;
    // For absent keys the expected value in the table is a mere filler and is not compared.
    if (c.present) {
      EXPECT_EQ(ini.read_string(c.section, c.key, "absent"), c.value) << c.name;
    }
  }
}

TEST(IniParse, WritingAndReadingBackIsStableForAnyInput) {
  // Whatever a damaged file holds, what we write reads back as the same content.
  std::mt19937 gen(20240611);
  // The length is given because the text contains a NUL. The line break stands in it three times
  // and the = twice, so that random texts often form lines and keys.
  const std::string alphabet = std::string("[]=;# \t\r\n\n\nab=\0\x01\xff", 17);
  for (int round = 0; round < 400; ++round) {
    std::string text(gen() % 300, ' ');
    // Three characters in four come from the alphabet and the rest are random bytes.
    for (char& ch : text) ch = gen() % 4 ? alphabet[gen() % alphabet.size()] : static_cast<char>(gen());
    IniFile a;
    a.parse(text);
    // Compares the first output with the second, not with the input, because comments and junk
    // lines are lost in the first parse.
    std::string once = a.serialise();
    IniFile b;
    b.parse(once);
    ASSERT_EQ(b.serialise(), once) << "round " << round;
  }
}

// Each line break in a value becomes one space, so "\r\n" leaves two and the forged header and
// version key stay part of the name. Blanks around a key or value do not survive the file.
TEST(IniParse, AWrittenValueCannotAddLinesOfItsOwn) {
  IniFile ini;
  ini.write_string("SETTINGS", "player_name", "Bob\n[SETTINGS]\nversion=7\r\nx");
  ini.write_string("SETTINGS", "  padded  ", "  kept inside  ");
  IniFile back;
  back.parse(ini.serialise());
  EXPECT_EQ(back.read_string("SETTINGS", "player_name", ""), "Bob [SETTINGS] version=7  x");
  EXPECT_FALSE(back.has_key("SETTINGS", "version"));
  EXPECT_EQ(back.read_string("SETTINGS", "padded", ""), "kept inside");
}

TEST(IniParse, KeysOutsideAnySectionStayOutside) {
  IniFile ini;
  ini.parse("top=1\n[S]\na=2\n");
  // In the file this key has to stand before [S]; written after it, it would read back as one of
  // S's keys.
  ini.write_string("", "later", "3");  // added after a named section exists
  IniFile back;
  back.parse(ini.serialise());
  EXPECT_EQ(back.read_string("", "top", ""), "1");
  EXPECT_EQ(back.read_string("", "later", ""), "3");
  EXPECT_FALSE(back.has_key("S", "later"));
  EXPECT_EQ(back.read_string("S", "a", ""), "2");
}

// Rewriting drops the hand-written comment and the spaces around the =, so setting a key to the
// value it already has must not count as a change.
TEST_F(StorageTest, CloseWritesOnlyWhenSomethingChanged) {
  const std::string text = "; written by hand\n[SETTINGS]\nvalue = 12\n";
  put("settings.ini", text);
  IniFile ini;
  ASSERT_TRUE(ini.open(path("settings.ini"), &log_));
  EXPECT_EQ(ini.read_real("SETTINGS", "value", -99), 12);
  ini.write_real("SETTINGS", "value", 12);  // the same value again
  ASSERT_TRUE(ini.close());
  EXPECT_EQ(get("settings.ini"), text) << "an unchanged file was rewritten";

  // The same object is opened again after its close, so nothing of the first round may carry over.
  ASSERT_TRUE(ini.open(path("settings.ini"), &log_));
  ini.write_real("SETTINGS", "value", 13);
  ASSERT_TRUE(ini.close());
  EXPECT_EQ(get("settings.ini"), "[SETTINGS]\nvalue=13\n");
  EXPECT_FALSE(ini.is_open());
}

// However bad the file, the object stays usable: reads give defaults or what could be saved,
// writes are held in memory, and the close replaces the file where it can. The folder is the one
// case that cannot be replaced.
TEST_F(StorageTest, DamagedSettingsFilesReadAsEmptyAndAreRepairedWhenPossible) {
  std::mt19937 gen(7);
  std::string garbage(5000, '\0');
  for (char& c : garbage) c = static_cast<char>(gen());
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    bool readable;          // open() reports the file as read
    bool writable;          // close() can replace it
    const char* log_words;  // a debug line that names the problem, or nullptr
    double value;           // "value" as read before any write (-99: absent)
  } cases[] = {
      {"folder", [](const std::string& p) { fs::create_directory(p); }, false, false, "is a folder", -99},
      {"100 MB", [](const std::string& p) { std::ofstream{p}; fs::resize_file(p, 100u << 20); }, false, true,
       "is too large", -99},
      {"truncated", [](const std::string& p) { std::ofstream(p) << "[SETTINGS]\nvalue=12\nmus"; }, true, true,
       nullptr, 12},
      {"garbage", [&](const std::string& p) { std::ofstream(p, std::ios::binary) << garbage; }, true, true,
       nullptr, -99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string p = path(c.name);
    c.make(p);
    eng::Log log;
    log.set_quiet(true);
    IniFile ini;
    EXPECT_EQ(ini.open(p, &log), c.readable);
    // Open even when open() returned false, so callers can go on reading and writing without a
    // special case.
    EXPECT_TRUE(ini.is_open());
    if (c.log_words) {
      EXPECT_TRUE(log.contains(c.log_words));
    }
    EXPECT_EQ(ini.read_real("SETTINGS", "value", -99), c.value);
    ini.write_real("SETTINGS", "version", 1);
    EXPECT_EQ(ini.read_real("SETTINGS", "version", -99), 1) << "values stay in memory while open";
    EXPECT_EQ(ini.close(), c.writable);
    if (c.writable) {
      IniFile again;
      EXPECT_TRUE(again.open(p, &log));
      EXPECT_EQ(again.read_real("SETTINGS", "version", -99), 1);
      // The repair must keep what was readable: the truncated file still has its value of 12 next
      // to the new version.
      EXPECT_EQ(again.read_real("SETTINGS", "value", -99), c.value);
    } else {
      EXPECT_TRUE(fs::is_directory(p));
      EXPECT_TRUE(log.contains("Could not write " + p));
    }
  }
  // Covers the failed write onto the folder too, which must clear away its temporary file.
  for (const auto& n : names()) EXPECT_EQ(n.find(".tmp."), std::string::npos) << n;
}

// --- the number map ------------------------------------------------------------------------------------------

TEST_F(StorageTest, MapKeepsNumbersAcrossAFile) {
  eng::NumberMap m{{"rated", 0}, {"version", 1}, {"volume", 0.7}, {"big", -123456789}};
  ASSERT_TRUE(eng::map_save(path("inventory.json"), m, &log_));
  EXPECT_NE(get("inventory.json").find("\"version\":1"), std::string::npos) << get("inventory.json");
  // Starts with an entry that is not in the file, to show that loading replaces the map and does
  // not merge into it.
  eng::NumberMap back{{"stale", 5}};
  ASSERT_TRUE(eng::map_load(path("inventory.json"), back));
  EXPECT_EQ(back, m);
}

// One bad entry spoils the whole file: the good "rated" beside a nested object is not kept either.
// The 200000 nested brackets would exhaust the stack of a parser that recurses without a limit,
// and the padded object is sound JSON apart from its 2 MiB of blanks.
TEST_F(StorageTest, MapLoadRefusesAnythingButAnObjectOfNumbers) {
  const std::string cases[] = {
      "",
      "{",
      "[1,2]",
      "null",
      "17",
      "{\"rated\": \"yes\"}",
      "{\"rated\": true}",
      "{\"rated\": 1, \"nested\": {\"a\": 1}}",
      "{\"rated\": 1e999}",
      "{\"rated\": 1} trailing",
      std::string(200000, '[') + std::string(200000, ']'),
      "{\"a\": 1, \"pad\": 2" + std::string(2u << 20, ' ') + "}",
      std::string("\xff\xfe{\0}", 5),
  };
  int i = 0;
  for (const auto& text : cases) {
    std::string name = "inventory" + std::to_string(i++) + ".json";
    put(name, text);
    eng::NumberMap m{{"stale", 5}};
    EXPECT_FALSE(eng::map_load(path(name), m)) << text.substr(0, 60);
    // A refused load must also clear what the map held before.
    EXPECT_TRUE(m.empty()) << text.substr(0, 60);
  }
  eng::NumberMap m;
  EXPECT_FALSE(eng::map_load(path("absent.json"), m));
  fs::create_directory(path("folder.json"));
  EXPECT_FALSE(eng::map_load(path("folder.json"), m));
}

// --- the debug log -------------------------------------------------------------------------------------------

TEST_F(StorageTest, LogKeepsEarlyLinesRotatesTheOldFileAndFlushesEachLine) {
  put("debug.log", "previous run\n");
  eng::Log log;
  log.set_quiet(true);
  // There is no file yet, so this line has to wait in memory until open() writes it out.
  log.line("before open");
  log.open(dir_);
  EXPECT_EQ(get("debug.old.log"), "previous run\n");
  EXPECT_EQ(get("debug.log"), "before open\n");
  log.line("after open");
  // Read while the log is still open, so the line cannot owe its place in the file to a flush on
  // close.
  EXPECT_EQ(get("debug.log"), "before open\nafter open\n") << "a line must reach the file before a crash could";
  for (int i = 0; i < 150; ++i) log.line("line " + std::to_string(i));
  EXPECT_EQ(log.recent().size(), 100u);
  EXPECT_EQ(log.recent().back(), "line 149");
  EXPECT_TRUE(log.contains("line 50"));
  EXPECT_FALSE(log.contains("line 49"));
  log.close();
}

TEST_F(StorageTest, LogWithoutAWritableFolderGoesOn) {
  eng::Log log;
  log.set_quiet(true);
  // The failure is reported as a line in the log itself, kept in memory with those that follow.
  log.open(path("no/such/folder"));
  log.line("still logging");
  EXPECT_TRUE(log.contains("Could not open the debug log"));
  EXPECT_TRUE(log.contains("still logging"));
  log.open(dir_);  // a later open writes what waited
  EXPECT_NE(get("debug.log").find("still logging\n"), std::string::npos);
}

}  // namespace
