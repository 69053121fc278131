// The maker's message and game counts over real HTTP, from the operator's file.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "server_process.h"

namespace {

using namespace tollix_test;

// Runs the server with and without a maker file and reads its message and game counts over HTTP.
// The second test writes the file before the start, then rewrites it under the running server and
// polls until the new message appears.
std::string get(const ServerProcess& server, const std::string& target) {
  auto res = server.client()->Get(target);
  return res ? res->body : "<no answer>";
}

void write_file(const std::string& path, const std::string& text) {
  // The stream closes when this statement ends, so the text is written out before the caller goes
  // on.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST(MakerHttp, WithoutAFileAnswersNothingToShowAndFiveGames) {
  ServerProcess server;
  ASSERT_TRUE(server.start());
  EXPECT_EQ(get(server, "/vorn/getmess.php?os=os_ios"), "0|0|0|||");
  EXPECT_EQ(get(server, "/vorn/getmess.php?os=os_android"), "0|0|0|||");
  EXPECT_EQ(get(server, "/vorn/ig.php"), "5");
  EXPECT_EQ(get(server, "/vorn/ag.php"), "5");
}

TEST(MakerHttp, AnswersFromTheFileAndFollowsItsEdits) {
  TempDir dir;
  const std::string path = dir.file("maker.ini");
  write_file(path,
             "message_number = 3\ntimes_to_show = 2\ntext_spanish = hola\n"
             "text_other = hello | there\ngames_ios = 7\ngames_android = 9\n");
  ServerProcess server({"--maker-file", path});
  ASSERT_TRUE(server.start());
  EXPECT_EQ(get(server, "/vorn/getmess.php?os=os_ios"), "0|3|2|hola|hello  there|");
  EXPECT_EQ(get(server, "/vorn/ig.php"), "7");
  EXPECT_EQ(get(server, "/vorn/ag.php"), "9");

  write_file(path, "message_number = 4\ntimes_to_show = 1\ntext_other = news\ngames_android = 12\n");
  // The file is looked at no more than once a second; wait (bounded) for the edit.
  std::string answer;
  // Up to 100 tries of 50 ms give the edit about five seconds; the check after the loop shows the
  // last answer if it did not arrive.
  for (int i = 0; i < 100 && answer != "0|4|1||news|"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    answer = get(server, "/vorn/getmess.php?os=os_android");
  }
  EXPECT_EQ(answer, "0|4|1||news|");
  // The new message has been seen, so the counts must come from the same edit without further
  // waiting.
  EXPECT_EQ(get(server, "/vorn/ag.php"), "12");
  EXPECT_EQ(get(server, "/vorn/ig.php"), "5") << "a key left out takes its default";
}

}  // namespace
