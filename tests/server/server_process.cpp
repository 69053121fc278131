// Runs the real tollix-server on a free loopback port with a fresh database.
#include "server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "check_value.h"
#include "form.h"

// Runs the server binary as a child process and gives the tests ways to talk to it. Output goes to
// files in a temporary directory, and start() learns the port by reading the log there, so
// client() is of use only after start() has returned true. One-shot commands take the same spawn
// path but wait for the exit and hand back the output. The remaining helpers build upload forms,
// take replies and listings apart, and open plain sockets for requests an HTTP client would not
// send.
extern char** environ;

namespace tollix_test {

namespace {

// A file that cannot be opened reads as empty, which start() relies on before the first run has
// created the log.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// posix_spawn with stdout and stderr sent to files; no shell is involved.
pid_t spawn(const std::vector<std::string>& args, const std::string& out_path,
            const std::string& err_path, const std::vector<std::string>& env) {
  std::vector<std::string> full = {TOLLIX_SERVER_BIN};
  full.insert(full.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of full, so full must not change or go away before
  // posix_spawn has returned.
  for (std::string& a : full) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_copy;
  for (char** e = environ; *e != nullptr; ++e) {
    // An inherited check key is dropped, so the child sees one only if the caller passes it in
    // env.
    if (std::string(*e).rfind("TOLLIX_CHECK_KEY=", 0) != 0) env_copy.emplace_back(*e);
  }
  env_copy.insert(env_copy.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (std::string& e : env_copy) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Appended, unlike stdout, so the log of a server started again keeps the lines of its earlier
  // run.
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  pid_t pid = -1;
  // posix_spawn returns an error number rather than -1, so failure is turned into the -1 that
  // callers test for.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tollix-server-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place. On failure path_ stays empty and the destructor
  // removes nothing.
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

// An empty db means a fresh scores.db in the object's own directory; a given path lets several
// servers use one database in turn. As db_ is initialised from dir_, dir_ has to be declared
// before it in the class.
ServerProcess::ServerProcess(std::vector<std::string> extra_args, std::string db,
                             std::vector<std::string> env)
    : dir_(std::make_unique<TempDir>()), extra_args_(std::move(extra_args)), env_(std::move(env)),
      db_(db.empty() ? dir_->file("scores.db") : std::move(db)) {
  log_path_ = dir_->file("server.log");
}

ServerProcess::~ServerProcess() {
  if (pid_ > 0) kill_hard();
}

bool ServerProcess::start() {
  // Only text after this point is searched, or a second start would find the port of the run
  // before.
  const size_t log_before = read_file(log_path_).size();
  // Port 0 lets the system choose a free port, so tests running side by side do not collide.
  std::vector<std::string> args = {"--port", "0", "--db", db_, "--dev"};
  args.insert(args.end(), extra_args_.begin(), extra_args_.end());
  pid_ = spawn(args, dir_->file("server.out"), log_path_, env_);
  if (pid_ <= 0) return false;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < give_up) {
    const std::string text = read_file(log_path_).substr(log_before);
    const size_t at = text.find("listening on 127.0.0.1:");
    if (at != std::string::npos) {
      port_ = std::atoi(text.c_str() + at + std::string("listening on 127.0.0.1:").size());
      return port_ > 0;
    }
    int status = 0;
    // The child ended before it listened. It has been reaped here, so pid_ is cleared and the
    // destructor cannot signal a process id that may since belong to another process.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // On a timeout pid_ is kept, so the destructor still ends the child.
  return false;
}

// Asks the server to end and waits for it without a time limit. Gives its exit code, or -1 if it
// was not running or died from a signal.
int ServerProcess::stop() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ServerProcess::kill_hard() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

std::string ServerProcess::log() const { return read_file(log_path_); }

std::unique_ptr<httplib::Client> ServerProcess::client() const {
  auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
  c->set_connection_timeout(5, 0);
  c->set_read_timeout(10, 0);
  c->set_write_timeout(10, 0);
  return c;
}

int run_server_command(const std::vector<std::string>& args, std::string& out, std::string* err,
                       const std::vector<std::string>& env) {
  TempDir dir;
  const pid_t pid = spawn(args, dir.file("out"), dir.file("err"), env);
  if (pid <= 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  out = read_file(dir.file("out"));
  if (err != nullptr) *err = read_file(dir.file("err"));
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Returns the exit code if the command ends by itself, -1 if it could not start or a signal ended
// it, -2 if it ended after the SIGTERM sent at the deadline, and -3 if it had to be killed.
int run_server_command_or_stop(const std::vector<std::string>& args, int stop_after_ms, std::string& err) {
  TempDir dir;
  const pid_t pid = spawn(args, dir.file("out"), dir.file("err"), {});
  if (pid <= 0) return -1;
  int status = 0;
  bool stopped = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(stop_after_ms);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (!stopped && std::chrono::steady_clock::now() >= deadline) {
      stopped = true;
      kill(pid, SIGTERM);
      // A run that SIGTERM cannot end is ended here, so the test reports it
      // instead of hanging.
      int waited = 0;
      for (; waited < 200 && waitpid(pid, &status, WNOHANG) == 0; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      // 200 waits of 10 ms give it two seconds. The count reaches 200 only if the child was still
      // running at each check.
      if (waited == 200) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        err = read_file(dir.file("err"));
        return -3;
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  err = read_file(dir.file("err"));
  if (stopped) return -2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Takes the second tab-separated field of each line after the heading. In "1", tab, "42", tab,
// "name" the tabs are at 1 and 4, so two characters from position 2 give 42.
std::vector<std::string> listing_ids(const std::string& listing) {
  std::vector<std::string> ids;
  std::istringstream in(listing);
  std::string line;
  std::getline(in, line);  // heading
  while (std::getline(in, line)) {
    const size_t a = line.find('\t');
    const size_t b = line.find('\t', a + 1);
    ids.push_back(line.substr(a + 1, b - a - 1));
  }
  return ids;
}

std::string upload_body(const std::string& encoded_name, long long score, long long extra, int table,
                        const std::string& key) {
  // The check value covers the name as the service decodes it.
  std::string name;
  tollix_server::percent_decode(encoded_name, name);
  return "name=" + encoded_name + "&score=" + std::to_string(score) + "&ex=" + std::to_string(extra) +
         "&cs=" + std::to_string(tollix_check_value(key, table, name, score, extra)) +
         "&tb=" + std::to_string(table);
}

// Splits the reply at each bar; the piece before the first bar belongs to no row. "x|A|10|3|" has
// four bars, so row 0 starts at piece 1 and a row 1 would need more than four: the empty last
// piece is not taken for a name.
std::vector<Row> parse_rows(const std::string& body) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    const size_t bar = body.find('|', start);
    if (bar == std::string::npos) {
      pieces.push_back(body.substr(start));
      break;
    }
    pieces.push_back(body.substr(start, bar - start));
    start = bar + 1;
  }
  const size_t separators = pieces.size() - 1;
  std::vector<Row> rows;
  for (size_t r = 0; 3 * r + 1 < separators; ++r) {
    Row row;
    row.name = pieces[3 * r + 1];
    // A reply cut short gives empty fields rather than a read past the end.
    row.score = 3 * r + 2 < pieces.size() ? pieces[3 * r + 2] : "";
    row.extra = 3 * r + 3 < pieces.size() ? pieces[3 * r + 3] : "";
    rows.push_back(row);
  }
  return rows;
}

// Gives a connected socket that the caller must close, or -1. With from set, the connection leaves
// from that local IPv4 address, so a test can appear as different peers.
int connect_raw(int port, const char* from) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  timeval tv{10, 0};
  // A read that gets nothing for ten seconds fails, so a silent server cannot hang a test.
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  if (from != nullptr) {
    sockaddr_in source{};
    source.sin_family = AF_INET;
    if (inet_pton(AF_INET, from, &source.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
      ::close(fd);
      return -1;
    }
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace tollix_test
