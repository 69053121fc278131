// The command line and the configuration file: help, version, settings from a file, flags over the file.
#include <gtest/gtest.h>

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

}  // namespace
