// The PostgreSQL schema and its migrations, each applied in one transaction.
#pragma once

#include <string>

struct pg_conn;

namespace tollix_server {

// Brings the schema up to this build's version; several nodes starting at once
// take turns. Refuses a schema newer than this build knows.
bool migrate_schema(pg_conn* conn, std::string& error);

// True when the schema is there at this build's version (operator commands
// change no schema).
bool schema_is_current(pg_conn* conn, std::string& error);

}  // namespace tollix_server
