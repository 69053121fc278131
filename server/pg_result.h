// Small helpers shared by the PostgreSQL store's files.
#pragma once

#include <libpq-fe.h>

#include <string>

namespace tollix_server {

// Frees a result on every path out of a function.
struct PgResult {
  PGresult* res;
  ~PgResult() { PQclear(res); }
  ExecStatusType status() const { return PQresultStatus(res); }
};

// The connection's last error without libpq's trailing newline.
inline std::string pg_error(const pg_conn* conn) {
  std::string e = conn ? PQerrorMessage(conn) : "out of memory";
  while (!e.empty() && (e.back() == '\n' || e.back() == ' ')) e.pop_back();
  return e.empty() ? "unknown database error" : e;
}

}  // namespace tollix_server
