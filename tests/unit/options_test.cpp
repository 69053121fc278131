// The game's command line: every option keeps its name and meaning; help and version end the program with 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/app.h"
#include "app/setup.h"

namespace {

// Runs the parser on args with a program name put in front, as argv[0] is not an option. The
// pointers are taken after the insert, which moves the strings, and they hold only until this
// function returns. The result is -1 when the program should go on, otherwise its exit code.
int parse(std::vector<std::string> args, eng::Options& o) {
  args.insert(args.begin(), "tollix");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return eng::parse_options(int(argv.size()), argv.data(), o, tx::program_info("9.8.7"));
}

TEST(CommandLine, ReadsEveryOption) {
  eng::Options o;
  ASSERT_EQ(parse({"--headless", "--realtime", "--http-wait", "--offline", "--quiet", "--verbose", "--frames", "12", "--seed",
                   "-3", "--scene", "rm_menu", "--os", "ios", "--display", "1080x1920", "--device-class", "2",
                   "--lang", "fr", "--storage", "/tmp/s", "--script", "a.txt", "--dump-state", "d.json",
                   "--http-timeout", "2.5", "--leaderboard-url", "http://l/", "--maker-url", "http://m/",
                   "--draw-every", "10", "--render-budget", "64"},
                  o),
            -1);
  EXPECT_TRUE(o.headless && o.realtime && o.http_wait && o.offline && o.quiet && o.verbose);
  EXPECT_EQ(o.frames, 12);
  EXPECT_TRUE(o.has_seed);
  // The -3 is taken as the value of --seed despite its dash, and it wraps to 2^64 - 3 in the
  // unsigned field.
  EXPECT_EQ(o.seed, static_cast<unsigned long long>(-3LL));
  EXPECT_EQ(o.scene, "rm_menu");
  EXPECT_EQ(o.os, "ios");
  EXPECT_EQ(o.display_w, 1080);
  EXPECT_EQ(o.display_h, 1920);
  EXPECT_EQ(o.device_class, 2);
  EXPECT_EQ(o.lang, "fr");
  EXPECT_EQ(o.storage, "/tmp/s");
  EXPECT_EQ(o.script, "a.txt");
  EXPECT_EQ(o.dump_state, "d.json");
  EXPECT_DOUBLE_EQ(o.http_timeout, 2.5);
  // The two addresses are looked up by option name, and the pointers must be non-null before the
  // lines below read through them.
  ASSERT_TRUE(o.extra_value("leaderboard-url") && o.extra_value("maker-url"));
  EXPECT_EQ(*o.extra_value("leaderboard-url"), "http://l/");
  EXPECT_EQ(*o.extra_value("maker-url"), "http://m/");
  EXPECT_EQ(o.draw_every, 10);
  EXPECT_EQ(o.render_budget_mb, 64);

  // Without arguments the fields keep their defaults. frames starts at -1, a value the command
  // line itself refuses, so it cannot be mistaken for a count that was typed.
  eng::Options d;
  ASSERT_EQ(parse({}, d), -1);
  EXPECT_FALSE(d.has_seed || !d.extra.empty() || d.headless);
  EXPECT_EQ(d.frames, -1);
}

TEST(CommandLine, HelpAndVersionEndWithZeroMistakesWithTwo) {
  struct Case {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{"--help"}, 0},          {{"-h"}, 0},
      {{"--version"}, 0},       {{"--bogus"}, 2},
      {{"--frames"}, 2},        {{"--frames", "-1"}, 2},
      {{"--frames", "x"}, 2},   {{"--os", "beos"}, 2},
      {{"--display", "640"}, 2}, {{"--display", "640x"}, 2},
      {{"--display", "0x10"}, 2}, {{"--display", "30000x10"}, 2},
      {{"--http-timeout", "0"}, 2}, {{"--draw-every", "0"}, 2},
      {{"--render-budget", "0"}, 2}, {{"--render-budget", "5000"}, 2},
      {{"stray"}, 2},
  };
  for (const auto& c : cases) {
    // A new Options each time keeps one case's values from reaching the next.
    eng::Options o;
    EXPECT_EQ(parse(c.args, o), c.code) << c.args[0] << (c.args.size() > 1 ? " " + c.args[1] : "");
  }
}

}  // namespace
