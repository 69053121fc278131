// Runs the real tollix-server on a free loopback port with a fresh database.
#pragma once

#include <httplib.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace tollix_test {

// A temporary folder removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

class ServerProcess {
 public:
  // `db` empty: a new database in a folder of its own.
  explicit ServerProcess(std::vector<std::string> extra_args = {}, std::string db = {},
                         std::vector<std::string> env = {});
  ~ServerProcess();

  // Starts it and waits (at most 10 s) for its "listening on" line.
  bool start();
  int stop();        // SIGTERM, then waits; the exit status (-1 when killed by a signal)
  void kill_hard();  // SIGKILL, then waits
  bool running() const { return pid_ > 0; }

  int port() const { return port_; }
  const std::string& db() const { return db_; }
  std::string file(const std::string& name) const { return dir_->file(name); }
  std::string log() const;  // everything it wrote to stderr so far
  std::unique_ptr<httplib::Client> client() const;

 private:
  std::unique_ptr<TempDir> dir_;
  std::vector<std::string> extra_args_;
  std::vector<std::string> env_;
  std::string db_;
  std::string log_path_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// Runs tollix-server with `args`; returns its exit status, `out` its stdout
// and `err`, when given, its stderr.
int run_server_command(const std::vector<std::string>& args, std::string& out, std::string* err = nullptr,
                       const std::vector<std::string>& env = {});

// Runs tollix-server with `args`; one still running after `stop_after_ms`
// gets SIGTERM: -2 when that ended it, -3 when only SIGKILL did. Otherwise
// its exit status. `err`: its stderr.
int run_server_command_or_stop(const std::vector<std::string>& args, int stop_after_ms, std::string& err);

// The ids in the output of the list command, best first.
std::vector<std::string> listing_ids(const std::string& listing);

// "name=..&score=..&ex=..&cs=..&tb=.." with a correct check value for `key`.
std::string upload_body(const std::string& encoded_name, long long score, long long extra, int table,
                        const std::string& key = "tollix-dev-check-key");

struct Row {
  std::string name;
  std::string score;
  std::string extra;
};

// Reads a fetch answer the way the game does: "|" before every field.
std::vector<Row> parse_rows(const std::string& body);

// A raw socket to 127.0.0.1:port with a 10 s receive limit, or -1; `from`
// picks another loopback source address (any of 127.0.0.0/8), so a test can
// be several clients at once.
int connect_raw(int port, const char* from = nullptr);

}  // namespace tollix_test
