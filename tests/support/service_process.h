// Test fixture: the real tollix-server on a free loopback port with a fresh folder, stopped with the object.
#pragma once
#ifdef TOLLIX_SERVER_BIN
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/storage/storage.h"
#include "support/game_harness.h"

// Runs the server binary as a child process for the life of one object. The constructor builds its
// arguments and environment, spawns it with its error output going to a log file, and polls that
// log until the port appears. The destructor stops the child and removes the folder. Start-up
// trouble is not thrown but leaves port_ at 0, so a test must check ok() before it uses url().
extern char** environ;

namespace tx_test {

class ServiceProcess {
 public:
  // maker_file_text: when not empty, served as the maker's file. The check key is the game's build setting.
  explicit ServiceProcess(const std::string& tag = "svc", const std::string& maker_file_text = "")
      : dir_(make_temp_dir(tag)) {
    const std::string log = dir_ + "/server.log";
    // Port 0 lets the system pick a free port, so servers of tests running side by side do not
    // collide.
    std::vector<std::string> args = {TOLLIX_SERVER_BIN, "--port", "0", "--db", dir_ + "/scores.db", "--dev"};
    if (!maker_file_text.empty()) {
      const std::string maker = dir_ + "/maker.txt";
      // Returning here leaves pid_ at -1 and port_ at 0: ok() is false and the destructor only
      // removes the folder.
      if (!eng::atomic_write(maker, maker_file_text)) return;
      args.push_back("--maker-file");
      args.push_back(maker);
    }
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must not change or go away before the
    // spawn; envp relies on env in the same way.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // An inherited check key is dropped before the build's own is added, so the server sees
    // exactly one. The 17 compared characters include the equals sign.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "TOLLIX_CHECK_KEY=", 17) != 0) env.emplace_back(*e);
    env.push_back(std::string("TOLLIX_CHECK_KEY=") + TOLLIX_CHECK_KEY);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    // The service logs its port when asked for port 0.
    const std::string mark = "listening on 127.0.0.1:";
    // Waits at most ten seconds; a failed spawn skips the loop because pid_ is then -1.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         pid_ > 0 && std::chrono::steady_clock::now() < until;) {
      std::string text;
      eng::read_file(log, text);
      const size_t at = text.find(mark);
      if (at != std::string::npos) {
        port_ = std::atoi(text.c_str() + at + mark.size());
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // Waiting for the child after the signal reaps it and makes sure it has ended before its
  // database and log are deleted.
  ~ServiceProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int st = 0;
      ::waitpid(pid_, &st, 0);
    }
    std::filesystem::remove_all(dir_);
  }
  // A copy would signal the same process and delete the same folder a second time.
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  bool ok() const { return port_ > 0; }
  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  std::string dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace tx_test
#endif
