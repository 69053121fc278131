// The operator's commands: list a table, delete a result, seed a test database, a check value, back up.
#include "operator_commands.h"

#include <utf8proc.h>

#include <chrono>
#include <cstdio>

#include "check_value.h"
#include "replay.h"
#include "replay_play.h"
#include "small_file.h"
#include "store.h"
#include "log.h"
#include "check_key.h"
#include "deletion_log.h"
#include "name_text.h"
#include "pg_store.h"
#include "sqlite_backup.h"
#include "store.h"

namespace tollix_server {

namespace {

// Runs the operator's subcommands and turns each outcome into an exit status, with results on
// stdout and failures on stderr. Listing, deleting and seeding go through open_store, which has
// already printed the reason when it returns null, so they just return 1. Replaying opens its
// store itself, and backing up works on the database paths without a Store. The check value needs
// no database, just a key and the upload's fields. Only seeding passes true for create.
std::unique_ptr<Store> open_store(const Options& o, bool create) {
  std::string error;
  std::unique_ptr<Store> store = Store::open(o.db, create, error);
  if (!store) std::fprintf(stderr, "cannot open %s: %s\n", db_for_log(o.db).c_str(), error.c_str());
  return store;
}

// Writes the high half of the byte first: 0x1b gives kHex[1] and kHex[11], so the text gains \x1b.
void append_hex_byte(std::string& out, unsigned char byte) {
  static const char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

// A name quoted for the operator's terminal: as the players read it (UTF-8),
// with only what could break the line or play tricks on the terminal escaped:
// controls, quote and backslash, bytes that are not UTF-8 (\xNN), and format
// characters such as bidirectional overrides, which would reorder the rest of
// the line (\u{NNNN}).
std::string terminal_quote(std::string_view text) {
  std::string out = "\"";
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  for (size_t at = 0; at < text.size();) {
    utf8proc_int32_t cp = 0;
    // The length left is passed along, so a sequence cut off at the end of the text counts as
    // malformed instead of being read past the end. The result is the number of bytes used, or
    // negative for a malformed sequence.
    const utf8proc_ssize_t n = utf8proc_iterate(bytes + at, static_cast<utf8proc_ssize_t>(text.size() - at), &cp);
    if (n <= 0) {
      // Just one byte is escaped and skipped, so decoding resumes at the very next one: a stray
      // 0xff before "ab" comes out as \xffab.
      append_hex_byte(out, bytes[at]);
      ++at;
      continue;
    }
    // Besides the ASCII controls and DEL this takes in 0x80 to 0x9f, which some terminals obey as
    // controls, and the Unicode line and paragraph separators.
    const bool control = cp < 0x20 || (cp >= 0x7f && cp < 0xa0) || cp == 0x2028 || cp == 0x2029;
    if (cp == '"' || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (control && cp < 0x80) {
      append_hex_byte(out, static_cast<unsigned char>(cp));
    } else if (control || is_format_character(static_cast<char32_t>(cp))) {
      char code[16];
      std::snprintf(code, sizeof code, "\\u{%04X}", static_cast<unsigned>(cp));
      out += code;
    } else {
      out.append(text.substr(at, static_cast<size_t>(n)));
    }
    at += static_cast<size_t>(n);
  }
  out += '"';
  return out;
}

}  // namespace

int run_list(const Options& o) {
  std::unique_ptr<Store> store = open_store(o, false);
  if (!store) return 1;
  std::string error;
  // The option takes any positive long long but the store takes an int, so a limit of 3000000000
  // is cut to 2147483647 instead of wrapping to a negative number.
  const std::vector<StoredResult> rows =
      store->top(o.table, static_cast<int>(std::min<long long>(o.limit, INT32_MAX)), error);
  // Failure is told by the error text, not by the rows: a table without results is a success and
  // prints just the heading.
  if (!error.empty()) {
    std::fprintf(stderr, "cannot read table %d: %s\n", o.table, error.c_str());
    return 1;
  }
  std::printf("rank\tid\tscore\textra\tname\n");
  long long rank = 0;
  for (const StoredResult& r : rows) {
    // Names hold no control characters, but the file may have been edited by hand.
    std::printf("%lld\t%lld\t%lld\t%lld\t%s\n", ++rank, static_cast<long long>(r.id), r.score,
                r.extra, terminal_quote(r.name).c_str());
  }
  return 0;
}

int run_delete_score(const Options& o) {
  std::unique_ptr<Store> store = open_store(o, false);
  if (!store) return 1;
  std::string error;
  // Negative means the store failed, 0 that no such id exists, and anything above that the result
  // is gone.
  const int deleted = store->delete_result(o.id, error);
  if (deleted < 0) {
    std::fprintf(stderr, "cannot delete result %lld: %s\n", o.id, error.c_str());
    return 1;
  }
  if (deleted == 0) {
    std::fprintf(stderr, "no result with id %lld\n", o.id);
    return 1;
  }
  std::printf("deleted result %lld\n", o.id);
  // The decision is logged only after the deletion succeeded. Status 1 from here on means the
  // result was deleted but the log could not be written; an empty path skips the log.
  const std::string log = deletion_log_path(o.deletion_log, o.db);
  if (!log.empty() && !record_decision(log, Decision{Decision::delete_score, o.id, {}}, error)) {
    std::fprintf(stderr, "%s: a restored backup will bring the result back\n", error.c_str());
    return 1;
  }
  return 0;
}

int run_seed(const Options& o) {
  std::unique_ptr<Store> store = open_store(o, true);
  if (!store) return 1;
  const auto start = std::chrono::steady_clock::now();
  std::string error;
  // The third argument is a hundredth of the limit for all tables, so --max-score 10000000 passes
  // 100000. Limits given as TABLE=N play no part.
  if (!store->seed(o.count, o.seed, o.limits.max_score / 100, error)) {
    std::fprintf(stderr, "seeding failed: %s\n", error.c_str());
    return 1;
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("seeded %lld results in %.2f s\n", o.count, secs);
  return 0;
}

int run_backup(const Options& o) {
  if (is_postgres_uri(o.db)) {
    std::fprintf(stderr, "backup copies an SQLite file; back up a PostgreSQL database with pg_dump\n");
    return 1;
  }
  // Checked before any copying starts. Status 2 marks a wrong choice of target, as for usage
  // mistakes, while a copy that fails returns 1.
  if (const std::string conflict = backup_target_conflict(o.db, o.backup_to); !conflict.empty()) {
    std::fprintf(stderr, "backup refused: %s; choose another --to\n", conflict.c_str());
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  std::string error;
  long long results = 0;
  if (!backup_database(o.db, o.backup_to, results, error)) {
    std::fprintf(stderr, "backup failed: %s\n", error.c_str());
    return 1;
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("backed up %lld results to %s in %.2f s\n", results, o.backup_to.c_str(), secs);
  return 0;
}

int run_check_value(const Options& o) {
  // Only prints a value: the development key may serve for it.
  Options dev = o;
  // Set on a copy, because the caller's options are const and must not gain the development key.
  dev.dev = true;
  std::string key;
  std::string error;
  if (!resolve_check_key(dev, key, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::string replay_field;
  if (!o.replay_file.empty()) {
    std::string why;
    // The two extra bytes leave room for a line ending, \r\n at most, after a field of full
    // length. Line endings are stripped below, since they would otherwise enter the check value.
    if (!read_small_file(o.replay_file, replay::kMaxField + 2, replay_field, why)) {
      std::fprintf(stderr, "cannot read %s: %s\n", o.replay_file.c_str(), why.c_str());
      return 1;
    }
    while (!replay_field.empty() && (replay_field.back() == '\n' || replay_field.back() == '\r')) replay_field.pop_back();
  }
  std::printf("%lld\n",
              static_cast<long long>(tollix_check_value(key, o.table, o.name, o.score, o.extra, replay_field)));
  return 0;
}

int run_replay(const Options& o) {
  std::string error;
  std::unique_ptr<Store> store = Store::open(o.db, false, error);
  if (!store) {
    std::fprintf(stderr, "cannot open database %s: %s\n", db_for_log(o.db).c_str(), error.c_str());
    return 1;
  }
  std::string packed;
  if (!store->replay_data(o.id, packed, error)) {
    // An empty error means the store answered but holds no game for this id; otherwise the store's
    // own message is shown.
    std::fprintf(stderr, "%s\n", error.empty() ? ("result " + std::to_string(o.id) + " has no recorded game").c_str()
                                                : error.c_str());
    return 1;
  }
  replay::Replay r;
  // An empty string means the game was decoded; anything else is the reason it was not.
  const std::string why = replay::decode(packed, r);
  if (!why.empty()) {
    std::fprintf(stderr, "the stored game cannot be read: %s\n", why.c_str());
    return 1;
  }
  // Minutes are frames divided by 3600, so 7200 frames print as 2.0 min.
  std::printf("result %lld: seed %llu, mode %u, target %u, platform %u%s, display %ux%u, %u frames (%.1f min), %zu inputs\n",
              o.id, static_cast<unsigned long long>(r.seed), r.mode, r.target, r.platform,
              r.handheld ? " (handheld)" : "", r.display_w, r.display_h, r.frames, r.frames / 3600.0, r.inputs.size());
  replay::Player player;
  const replay::Outcome out = player.play(r);
  std::printf("taps %u, frames played %u\n", out.taps, out.frames);
  // Printed before the refusal is looked at, so a refused game still shows the rounds the player
  // reported.
  for (size_t i = 0; i < out.round_scores.size(); ++i)
    std::printf("round %zu: score %lld\n", i + 1, out.round_scores[i]);
  if (!out.refusal.empty()) {
    std::printf("refused: %s\n", out.refusal.c_str());
    return 1;
  }
  std::printf("score %lld, extra %lld, table %d\n", out.score, out.extra, out.table);
  return 0;
}

}  // namespace tollix_server
