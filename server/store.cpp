// Picks the store for a --db value.
#include "store.h"

#include <openssl/sha.h>

#include "log.h"
#include "pg_store.h"
#include "sqlite_store.h"

namespace tollix_server {

// Sends a --db value to PostgreSQL or SQLite by one test, is_postgres_uri, used for opening and
// logging alike, and gives recorded games their digest as 32 raw bytes, not hex text.
std::string replay_digest(const std::string& packed) {
  unsigned char d[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(packed.data()), packed.size(), d);
  return std::string(reinterpret_cast<const char*>(d), sizeof d);
}

std::unique_ptr<Store> Store::open(const std::string& db, bool create, std::string& error) {
  if (is_postgres_uri(db)) return PgStore::open(db, create, error);
  return SqliteStore::open(db, create, error);
}

std::string db_for_log(const std::string& db) {
  return is_postgres_uri(db) ? pg_uri_for_log(db) : log_quote(db);
}

}  // namespace tollix_server
