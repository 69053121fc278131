// A real PostgreSQL for the tests (see pg_cluster.h).
#include "pg_cluster.h"

#include <libpq-fe.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace tollix_test {

namespace {

// nobody:nogroup on Debian; any unprivileged account will do.
constexpr uid_t kUnprivilegedUid = 65534;
constexpr gid_t kUnprivilegedGid = 65534;

// The newest installed server, or TOLLIX_PG_BIN.
std::string find_bin() {
  if (const char* env = std::getenv("TOLLIX_PG_BIN"); env != nullptr && *env != '\0') return env;
  std::string best;
  int best_version = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
    const std::string bin = entry.path().string() + "/bin";
    const int version = std::atoi(entry.path().filename().c_str());
    if (version > best_version && std::filesystem::exists(bin + "/initdb") &&
        std::filesystem::exists(bin + "/pg_ctl")) {
      best = bin;
      best_version = version;
    }
  }
  return best;
}

// A TCP port nobody listens on; the socket file is named after it.
int free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    port = ntohs(a.sin_port);
  }
  close(fd);
  return port;
}

}  // namespace

PgCluster::PgCluster() : bin_(find_bin()) {
  if (bin_.empty()) {
    error_ =
        "no PostgreSQL server binaries (initdb, pg_ctl) under /usr/lib/postgresql: "
        "scripts/install-deps installs the postgresql package";
    return;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "tollix-pg-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    error_ = "cannot make a temporary folder";
    return;
  }
  dir_ = pattern;
  if (geteuid() == 0 && chown(dir_.c_str(), kUnprivilegedUid, kUnprivilegedGid) != 0) {
    error_ = "cannot hand " + dir_ + " to the unprivileged user";
    return;
  }
  port_ = free_port();
  if (!run_as_owner({bin_ + "/initdb", "-D", dir_ + "/data", "-U", "tollix", "-A", "trust", "-E", "UTF8",
                     "--locale=C", "--no-sync", "--no-instructions"},
                    "initdb")) {
    return;
  }
  start();
}

PgCluster::~PgCluster() {
  if (running_) stop();
  std::error_code ec;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

PgCluster& PgCluster::shared() {
  static PgCluster cluster;
  return cluster;
}

bool PgCluster::run_as_owner(const std::vector<std::string>& args, const std::string& what) {
  std::vector<std::string> full;
  if (geteuid() == 0) {
    full = {"/usr/bin/setpriv", "--reuid=" + std::to_string(kUnprivilegedUid),
            "--regid=" + std::to_string(kUnprivilegedGid), "--clear-groups", "--"};
  }
  full.insert(full.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : full) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string log = dir_ + "/" + what + ".log";
  const pid_t pid = fork();
  if (pid == 0) {
    // The test's own folder may be closed to the unprivileged user.
    if (chdir(dir_.c_str()) != 0) _exit(126);
    FILE* out = std::fopen(log.c_str(), "a");
    if (out != nullptr) {
      dup2(fileno(out), 1);
      dup2(fileno(out), 2);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error_ = what + " failed; see " + log;
    return false;
  }
  return true;
}

bool PgCluster::start() {
  // Only the socket in our folder: nothing else on the machine can reach it.
  const std::string settings = "-c listen_addresses='' -k " + dir_ + " -p " + std::to_string(port_);
  if (!run_as_owner({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-l", dir_ + "/server.log", "-w", "-t", "30",
                     "-o", settings, "start"},
                    "pg_ctl-start")) {
    return false;
  }
  running_ = true;
  error_.clear();
  return true;
}

bool PgCluster::stop() {
  if (!run_as_owner({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-w", "-t", "30", "-m", "fast", "stop"},
                    "pg_ctl-stop")) {
    return false;
  }
  running_ = false;
  return true;
}

std::string PgCluster::uri(const std::string& database) const {
  return "postgresql:///" + database + "?host=" + dir_ + "&port=" + std::to_string(port_) + "&user=tollix";
}

std::string PgCluster::fresh_database() {
  if (!ok()) return "";
  const std::string name = "t" + std::to_string(getpid()) + "_" + std::to_string(++databases_);
  PGconn* conn = PQconnectdb(uri("postgres").c_str());
  // The name is made here from digits; identifiers cannot be parameters.
  PGresult* r = PQexec(conn, ("CREATE DATABASE " + name).c_str());
  const bool made = PQresultStatus(r) == PGRES_COMMAND_OK;
  if (!made) error_ = std::string("cannot create a database: ") + PQerrorMessage(conn);
  PQclear(r);
  PQfinish(conn);
  return made ? uri(name) : "";
}

}  // namespace tollix_test
