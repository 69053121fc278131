// Picks the store for a --db value.
#include "store.h"

#include "log.h"
#include "pg_store.h"
#include "sqlite_store.h"

namespace tollix_server {

std::unique_ptr<Store> Store::open(const std::string& db, bool create, std::string& error) {
  if (is_postgres_uri(db)) return PgStore::open(db, create, error);
  return SqliteStore::open(db, create, error);
}

std::string db_for_log(const std::string& db) {
  return is_postgres_uri(db) ? pg_uri_for_log(db) : log_quote(db);
}

}  // namespace tollix_server
