// A real PostgreSQL for the tests: initdb and pg_ctl into a temporary folder,
// listening only on a Unix socket there, run as an unprivileged user when the
// tests run as root (PostgreSQL refuses root).
#pragma once

#include <string>
#include <vector>

namespace tollix_test {

class PgCluster {
 public:
  // Starts the cluster; ok() says whether it runs, error() why not.
  PgCluster();
  ~PgCluster();  // stops it and removes the folder
  PgCluster(const PgCluster&) = delete;
  PgCluster& operator=(const PgCluster&) = delete;

  // One cluster for the whole test process, started on first use.
  static PgCluster& shared();

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // A new empty database of its own; its URI, or "" (and error()) on failure.
  std::string fresh_database();
  std::string uri(const std::string& database) const;

  bool stop();   // fast shutdown, as an operator's restart does
  bool start();  // the same cluster again, on the same socket

 private:
  bool run_as_owner(const std::vector<std::string>& args, const std::string& what);

  std::string bin_;
  std::string dir_;
  int port_ = 0;
  int databases_ = 0;
  bool running_ = false;
  std::string error_;
};

}  // namespace tollix_test
