// Picks the store for a --db value.
#include "store.h"

#include "sqlite_store.h"

namespace tollix_server {

std::unique_ptr<Store> Store::open(const std::string& db, bool create, std::string& error) {
  return SqliteStore::open(db, create, error);
}

}  // namespace tollix_server
