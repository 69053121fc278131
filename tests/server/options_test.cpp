// The command line and the configuration file: help, version, settings from a file, flags over the file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "server_process.h"

namespace {

using namespace tollix_test;

TEST(Options, HelpAndVersionExitZero) {
  std::string out;
  EXPECT_EQ(run_server_command({"--help"}, out), 0);
  for (const char* option : {"--trusted-proxy", "--check-key-file", "--config", "--drain-timeout", "backup"}) {
    EXPECT_NE(out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(run_server_command({"help"}, out), 0);
  EXPECT_NE(out.find("--port"), std::string::npos);
  EXPECT_EQ(run_server_command({"--version"}, out), 0);
  EXPECT_EQ(out, std::string(TOLLIX_TEST_VERSION) + "\n");
}

TEST(Options, ConfigFileSetsWhatFlagsDoAndFlagsWin) {
  TempDir dir;
  const std::string config = dir.file("tollix.conf");
  std::ofstream(config) << "# the operator's settings\n"
                        << "max-score = 50\n"
                        << "rate-limit = 1\n"
                        << "trusted-proxy = [\"10.0.0.0/8\", \"2001:db8::/32\"]\n";
  ServerProcess server({"--config", config, "--rate-limit", "2"});
  ASSERT_TRUE(server.start());
  auto client = server.client();
  const auto post = [&](long long score) {
    auto res = client->Post("/tollix/savescores.php?", upload_body("c", score, 0, 0), "application/x-www-form-urlencoded");
    return res ? res->status : -1;
  };
  EXPECT_EQ(post(60), 400) << "max-score from the file";
  EXPECT_EQ(post(40), 200);
  EXPECT_EQ(post(40), 429) << "the flag's rate limit of 2, not the file's 1";

  std::ofstream(dir.file("typo.conf")) << "rate-limt = 5\n";
  std::string out;
  EXPECT_EQ(run_server_command({"--config", dir.file("typo.conf"), "--port", "0", "--db", dir.file("x.db"), "--dev"}, out),
            2)
      << "an unknown setting in the file";
  EXPECT_EQ(run_server_command({"--config", dir.file("none.conf"), "--port", "0", "--db", dir.file("x.db"), "--dev"}, out),
            2)
      << "a missing file";
  EXPECT_EQ(run_server_command({"--port", "0", "--db", dir.file("x.db"), "--dev", "--trusted-proxy", "10.0.0.0/33"}, out),
            2)
      << "a range that is not one";
}

// A settings file that is not read whole stops the start: serving on the
// defaults instead would quietly drop the operator's proxies and limits.
TEST(Options, SettingsThatCannotBeReadWholeStopTheStart) {
  TempDir dir;
  const std::string fifo = dir.file("fifo.conf");  // no writer: an ordinary open waits for one forever
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(dir.file("folder.conf"));
  const std::string large = dir.file("large.conf");
  {
    std::ofstream out(large);
    for (int i = 0; i < 120000; ++i) out << "# a comment line\n";  // 2 MiB
  }
  const std::string cases[] = {"/dev/null", fifo, dir.file("folder.conf"), large};
  for (const std::string& path : cases) {
    std::string err;
    EXPECT_EQ(run_server_command_or_stop({"--config", path, "--port", "0", "--db", dir.file("x.db"), "--dev"},
                                         5000, err),
              2)
        << path << ": " << err;
    EXPECT_NE(err.find("settings file " + path), std::string::npos) << err;
    EXPECT_EQ(err.find("listening"), std::string::npos) << path;
  }
}

}  // namespace
