// Command line and configuration file of tollix-server: serving and the operator's commands.
#include "options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <thread>

#include "small_file.h"

#ifndef TOLLIX_VERSION
// Turns the command line and an optional settings file into one Options value, or into an exit
// status when the program should stop. CLI11 checks each value while parsing and writes it either
// straight into Options or into locals of parse_options. Those locals hold what needs converting:
// seconds, score limits, address ranges and the log format. They are moved over once both sources
// have been read, so the conversions see the final values. The rules that tie several options
// together come last and apply to serving alone.
#define TOLLIX_VERSION "unknown"
#endif

namespace tollix_server {

namespace {

// Usage mistakes exit with 2, as before CLI11 took over the parsing.
constexpr int kUsageStatus = 2;

// Far more than any settings file holds: a path to something else (a device,
// a runaway file) is refused before it can fill the memory.
constexpr size_t kMaxConfigBytes = 1 << 20;

// Follows CLI11's convention for validators: an empty string accepts the value, any other text is
// the message of the refusal. The parsed range is dropped here, and the accepted texts are parsed
// again when they are added to their CidrSet.
std::string check_cidr(const std::string& text) {
  Cidr range;
  return parse_cidr(text, range) ? std::string() : "not an address or address range (CIDR): " + text;
}

// Settings given in seconds on the command line, kept in milliseconds.
struct Seconds {
  // These defaults hold for serving, not the millisecond ones in FrontSettings and Options,
  // because parse_options overwrites those whether or not an option was given.
  int idle = 5;
  int request = 10;
  int drain = 10;
};

// "N" or "TABLE=N"; false when it is neither.
bool read_max_score(const std::string& text, int& table, long long& value) {
  // A table of -1 means the limit is for all tables. "3=500" gives table 3 and value 500, while
  // plain "500" leaves the table at -1.
  table = -1;
  std::string number = text;
  const size_t eq = text.find('=');
  if (eq != std::string::npos) {
    // The table must be a single digit before the equals sign, so "12=5" and "=5" are refused. The
    // bound comes from kDailyTable, so the daily deal's table is the last one accepted.
    if (eq != 1 || text[0] < '0' || text[0] > '0' + kDailyTable) return false;
    table = text[0] - '0';
    number = text.substr(eq + 1);
  }
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  // The whole text must be used up, which refuses "10k", and an empty number or one too large for
  // long long fails in from_chars. Capping at half of INT64_MAX means that two accepted limits can
  // be added without overflow.
  return ec == std::errc() && end == number.data() + number.size() && value >= 0 && value <= INT64_MAX / 2;
}

// Runs the same parser that parse_options uses after parsing, so the texts that reach that later
// call are known to be readable.
std::string check_max_score(const std::string& text) {
  int table = 0;
  long long value = 0;
  return read_max_score(text, table, value) ? std::string()
                                            : "not N or TABLE=N (TABLE 0 to 3, N a whole number): " + text;
}

// Registers the options that stand before any subcommand. CLI11 keeps references to the variables
// passed in and fills them during the parse, so they must outlive it; that is why parse_options
// owns them. A new option that needs converting takes a local there, a parameter here and a step
// after the parse.
void add_serve_options(CLI::App& app, Options& o, Seconds& s, std::vector<std::string>& proxies,
                       std::vector<std::string>& admin, std::string& log_format,
                       std::vector<std::string>& max_scores) {
  app.add_option("--db", o.db,
                 "the results: an SQLite file (created when missing), or a postgresql:// URI to share one "
                 "database among several nodes")
      ->type_name("DB");
  app.add_option("--host", o.front.host, "address to listen on")->capture_default_str();
  app.add_option("--port", o.front.port, "port to listen on, 0 for any free one")
      ->check(CLI::Range(0, 65535))->type_name("P");
  app.add_option("--check-key", o.check_key, "upload check key (better: --check-key-file or TOLLIX_CHECK_KEY)")
      ->type_name("KEY");
  app.add_option("--check-key-file", o.check_key_file, "file holding the check key (a systemd credential)")
      ->type_name("FILE");
  app.add_flag("--dev", o.dev, "allow the development check key: a local test service, never a public one");
  // Collected as text because one option has two forms. The validator runs on each text, and the
  // split into table and value waits until after the parse.
  app.add_option("--max-score", max_scores,
                 "highest score accepted: N for every table, or TABLE=N (0-3, 3 the daily deal's) for one; "
                 "repeatable (default 10000000)")
      ->check(check_max_score)->type_name("[TABLE=]N");
  app.add_option("--test-clock", o.test_clock,
                 "read the time (Unix seconds) from FILE at every request, for tests stepping through days; "
                 "needs --dev")
      ->type_name("FILE");
  app.add_option("--max-extra", o.limits.max_extra, "highest extra value accepted")
      ->check(CLI::Range(0LL, static_cast<long long>(INT64_MAX / 2)))->capture_default_str();
  app.add_option("--rate-limit", o.rate_limit, "uploads a minute per client address, 0 for no limit")
      ->check(CLI::Range(0, 1000000000))->capture_default_str();
  app.add_option("--trusted-proxy", proxies,
                 "a reverse proxy (address or CIDR range, repeatable) whose X-Forwarded-For or Forwarded "
                 "header names the client")
      ->check(check_cidr)->type_name("CIDR");
  // No default is captured here: an empty list is what later selects the loopback addresses.
  // Giving any range replaces loopback instead of adding to it, so loopback must then be listed as
  // well if it is still wanted.
  app.add_option("--admin-allow", admin,
                 "who may read /healthz and /metrics (address or CIDR range, repeatable; loopback when not given)")
      ->check(check_cidr)->type_name("CIDR");
  app.add_option("--duplicate-window", o.duplicate_window_seconds,
                 "seconds in which an identical upload is answered but not stored again, 0 to store every one")
      ->check(CLI::Range(0, 86400 * 365))->capture_default_str();
  app.add_flag("--require-replay", o.require_replay, "refuse uploads that carry no recorded game");
  // The lowest value accepted is 1, so the 0 in Options, meaning one per core, can only come from
  // leaving the option out. The help text states that default in words for the same reason.
  app.add_option("--replay-players", o.replay_players, "recorded games played again at once (one per core)")
      ->check(CLI::Range(1, 1024));
  app.add_option("--replay-queue", o.replay_queue, "uploads waiting for a player; more are answered busy (503)")
      ->check(CLI::Range(0, 100000))->capture_default_str();
  app.add_option("--connections-per-address", o.front.connections_per_address,
                 "open connections one client address may hold (trusted proxies are not bound)")
      ->check(CLI::Range(1, 1000000))->capture_default_str();
  app.add_option("--web-root", o.web_root,
                 "folder of the browser game served at /tollix/play/ (default: share/tollix/web of the installed tree)")
      ->type_name("DIR");
  app.add_option("--maker-file", o.maker_file, "maker message and game counts (key = value lines)")->type_name("FILE");
  // The default depends on the machine and is set at the top of parse_options. The limits on this
  // option and on --workers are wider than those defaults, so an operator can go beyond them.
  app.add_option("--io-threads", o.front.io_threads, "event loops serving the connections (half the cores, 2 to 8)")
      ->check(CLI::Range(1, 256));
  app.add_option("--workers", o.front.workers,
                 "threads for requests that wait on the store: the health check, reading a replay (2 per core, 8 to 64)")
      ->check(CLI::Range(1, 1024));
  app.add_option("--max-connections", o.front.max_connections, "open connections; more are refused at once")
      ->check(CLI::Range(1, 1000000))->capture_default_str();
  app.add_option("--idle-timeout", s.idle, "seconds a kept-alive connection may sit idle")
      ->check(CLI::Range(1, 3600))->capture_default_str();
  app.add_option("--request-timeout", s.request, "seconds to receive a whole request, or that a client may take without reading any of its answer")
      ->check(CLI::Range(1, 3600))->capture_default_str();
  app.add_option("--drain-timeout", s.drain, "seconds to finish the requests under way after SIGTERM")
      ->check(CLI::Range(1, 3600))->capture_default_str();
  // Restricting the words here means that parse_log_format later gets one of the two spellings. A
  // new format has to be added in both places, and the same goes for --access-log and
  // parse_access_log.
  app.add_option("--log-format", log_format, "text (logfmt) or json")
      ->check(CLI::IsMember({"text", "json"}))->capture_default_str();
  app.add_option("--access-log", o.access_log_text,
                 "request lines: all, errors (answers of 400 and up) or off; refused requests are logged always")
      ->check(CLI::IsMember({"all", "errors", "off"}))->capture_default_str();
  app.add_option("--access-log-sample", o.access_log.sample,
                 "log one in N of the requests that went well (errors are never sampled away)")
      ->check(CLI::Range(1, 1000000000))->capture_default_str();
}

// Each subcommand gets its own --db, required and bound to the same o.db, so it can be written
// after the subcommand's name. The --db for serving cannot be marked required, as that would
// demand it before every subcommand too; it is checked at the end of parse_options instead.
CLI::App* add_db(CLI::App& sub, Options& o) {
  sub.add_option("--db", o.db, "the results: an SQLite file or a postgresql:// URI")->required()->type_name("DB");
  return &sub;
}

}  // namespace

// Works in a fixed order: defaults from the machine, registration of the options, command line,
// settings file, conversions, and finally the checks that involve more than one option.
int parse_options(int argc, const char* const* argv, Options& o) {
  // hardware_concurrency may return 0 when the count is unknown, so at least one core is assumed.
  // One core gives 8 workers and 2 event loops, 16 cores give 32 and 8, and from 32 cores on both
  // stay at their caps of 64 and 8.
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  o.front.workers = std::min<size_t>(64, std::max<size_t>(8, 2 * cores));
  o.front.io_threads = std::min<size_t>(8, std::max<size_t>(2, cores / 2));

  CLI::App app("tollix-server: the Tollix leaderboard and maker message service.\n"
               "Serves with --port P --db DB; the commands below are the operator's.",
               "tollix-server");
  app.set_version_flag("--version", TOLLIX_VERSION);
  // Not CLI11's own file option: that one reads without a bound and may block
  // on a FIFO. The file is read here and its text parsed after the command
  // line, which therefore wins.
  std::string config_path;
  // Not configurable, so a settings file cannot name another settings file.
  app.add_option("--config", config_path, "read these settings from FILE (key = value lines; the command line wins)")
      ->type_name("FILE")
      ->configurable(false);
  // An unknown key in the settings file is an error, so a misspelt setting stops the start instead
  // of being passed over.
  app.allow_config_extras(CLI::config_extras_mode::error);

  Seconds seconds;
  std::vector<std::string> proxies;
  std::vector<std::string> admin;
  std::string log_format = "text";
  std::vector<std::string> max_scores;
  add_serve_options(app, o, seconds, proxies, admin, log_format, max_scores);

  CLI::App* list = add_db(*app.add_subcommand("list", "list a table, best first"), o);
  list->add_option("--table", o.table, "table 0, 1 or 2")->required()->check(CLI::Range(0, kTableCount - 1));
  // The upper end is that of long long; run_list narrows the value to what the store takes.
  list->add_option("--limit", o.limit, "rows to list")->check(CLI::Range(1LL, static_cast<long long>(INT64_MAX)))->capture_default_str();

  CLI::App* del = add_db(*app.add_subcommand("delete-score", "remove a cheated result"), o);
  // Read exactly: a number past the range of long long is refused, not
  // taken as the largest one (which would delete a different result).
  del->add_option("id", o.id, "the result's id (see list)")
      ->required()
      ->check(
          [](const std::string& text) {
            // The number must fill the whole text and be at least 1, so "12x", "0" and "-3" are
            // refused along with numbers too large for the type.
            long long v = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
            return ec == std::errc() && end == text.data() + text.size() && v >= 1 ? std::string()
                                                                                  : "not the id of a result: " + text;
          },
          "ID");

  CLI::App* seed = add_db(*app.add_subcommand("seed", "add made-up results to a test database"), o);
  seed->add_option("--count", o.count, "results to add")->check(CLI::Range(1LL, 100000000LL))->capture_default_str();
  seed->add_option("--seed", o.seed, "random seed")->capture_default_str();

  // Built without add_db, because the check value is worked out from the key and the fields alone.
  CLI::App* check = app.add_subcommand("check-value", "print the check value of an upload under the service's key");
  // Not required: without it the value is worked out for an empty name.
  check->add_option("--name", o.name, "the name, as the game sends it before encoding");
  check->add_option("--score", o.score, "the score")->required()->check(CLI::Range(0LL, static_cast<long long>(INT64_MAX)));
  check->add_option("--extra", o.extra, "the extra value")->required()->check(CLI::Range(0LL, static_cast<long long>(INT64_MAX)));
  check->add_option("--table", o.table, "table 0, 1 or 2")->required()->check(CLI::Range(0, kTableCount - 1));
  check->add_option("--check-key", o.check_key, "the key (else --check-key-file or TOLLIX_CHECK_KEY)")->type_name("KEY");
  check->add_option("--check-key-file", o.check_key_file, "file holding the key")->type_name("FILE");
  check->add_option("--replay", o.replay_file, "file holding the upload's recorded game, its \"rp\" field as sent")
      ->type_name("FILE");

  CLI::App* play = add_db(*app.add_subcommand("replay", "play a stored result's recorded game again and say what it does"), o);
  play->add_option("--id", o.id, "the result's id (see list)")->required()->check(CLI::PositiveNumber);

  const char* const log_help = "the log of deletions and hidden names, applied again at every start (default: "
                               "DB.deletions beside an SQLite file)";
  // Registered here for serving and again on each subcommand that uses it, since an option written
  // after a subcommand's name is looked up there. All of them fill the same o.deletion_log, and
  // left empty it lets deletion_log_path choose from the database.
  app.add_option("--deletion-log", o.deletion_log, log_help)->type_name("FILE");
  CLI::App* hide = add_db(*app.add_subcommand("hide-name", "keep a name's results but show them in no table"), o);
  hide->add_option("name", o.name, "the name, exactly as stored")->required();
  hide->add_option("--deletion-log", o.deletion_log, log_help)->type_name("FILE");
  CLI::App* unhide = add_db(*app.add_subcommand("unhide-name", "show a hidden name's results again"), o);
  unhide->add_option("name", o.name, "the name, exactly as stored")->required();
  unhide->add_option("--deletion-log", o.deletion_log, log_help)->type_name("FILE");
  // The name is an option here but a plain argument for hide-name and unhide-name; all three store
  // it in o.name.
  CLI::App* del_player =
      add_db(*app.add_subcommand("delete-player", "delete every result a name has stored so far, from every table"), o);
  del_player->add_option("--name", o.name, "the name, exactly as stored")->required();
  del_player->add_option("--deletion-log", o.deletion_log, log_help)->type_name("FILE");
  del->add_option("--deletion-log", o.deletion_log, log_help)->type_name("FILE");

  CLI::App* backup = add_db(*app.add_subcommand("backup", "copy a database consistently, also while served"), o);
  backup->add_option("--to", o.backup_to, "the copy (replaced when it exists)")->required()->type_name("FILE");

  // "help" as a first word, as the earlier command line took it.
  std::vector<const char*> args(argv, argv + argc);
  // The pointers were copied into a vector, so the word can be replaced without touching the
  // caller's argv. Only the first word is looked at, so a later "help", such as a name to hide,
  // keeps its meaning.
  if (args.size() > 1 && std::string(args[1]) == "help") args[1] = "--help";
  try {
    // Fills config_path among the rest, so the settings file can be opened only after this call.
    app.parse(static_cast<int>(args.size()), args.data());
    if (!config_path.empty()) {
      std::string text;
      std::string why;
      if (!read_small_file(config_path, kMaxConfigBytes, text, why)) {
        std::fprintf(stderr, "tollix-server: cannot read the settings file %s: %s\n", config_path.c_str(), why.c_str());
        return kUsageStatus;
      }
      std::istringstream stream(text);
      // Adds values only for options the command line left unset, and runs the same validators on
      // them. A mistake in the file therefore ends in the same handler as one on the command line.
      app.parse_from_stream(stream);
    }
  } catch (const CLI::Success& e) {
    // Success derives from ParseError in CLI11, so it must be caught first; otherwise --help would
    // be reported as a mistake and exit with 2.
    return app.exit(e);  // --help, --version
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "tollix-server: %s\nRun tollix-server --help for the options.\n", e.what());
    return kUsageStatus;
  }

  // When no subcommand was given none of these lines applies, and the command stays at serve, the
  // default in Options.
  if (list->parsed()) o.command = Command::list;
  if (del->parsed()) o.command = Command::delete_score;
  if (seed->parsed()) o.command = Command::seed;
  if (backup->parsed()) o.command = Command::backup;
  if (hide->parsed()) o.command = Command::hide_name;
  if (unhide->parsed()) o.command = Command::unhide_name;
  if (del_player->parsed()) o.command = Command::delete_player;
  if (check->parsed()) o.command = Command::check_value;
  if (play->parsed()) o.command = Command::replay;
  // The validators cap these at 3600 seconds, so the largest product is 3600000 and fits an int.
  o.front.idle_timeout_ms = seconds.idle * 1000;
  o.front.request_timeout_ms = seconds.request * 1000;
  o.drain_timeout_ms = seconds.drain * 1000;
  parse_log_format(log_format, o.log_format);
  parse_access_log(o.access_log_text, o.access_log.mode);
  // Plain limits and those for one table are stored apart, so their order on the command line does
  // not matter: "500" sets max_score and "3=900" sets entry 3 of table_max_score. When the same
  // kind is repeated, the last one wins.
  for (const std::string& text : max_scores) {
    int table = 0;
    long long value = 0;
    read_max_score(text, table, value);
    if (table < 0) o.limits.max_score = value;
    else o.limits.table_max_score[static_cast<size_t>(table)] = value;
  }
  // Collects a message from the steps below. It is looked at once at the end, so when several
  // things are wrong just one of them is reported.
  std::string error;
  o.trusted_proxies.add_all(proxies, error);
  // Without --admin-allow the health and metrics pages are open to the loopback addresses instead
  // of to nobody.
  if (admin.empty()) {
    o.admin_allow = CidrSet::loopback();
  } else {
    o.admin_allow.add_all(admin, error);
  }

  // The subcommands skip these checks: where they need a database, their own --db is already
  // required, and they do not listen on a port. The port is tested by whether it was given, in
  // either source, because its value 0 is a valid request for any free port.
  if (o.command == Command::serve) {
    if (o.db.empty()) error = "--db FILE or --db postgresql://... is required";
    else if (app.count("--port") == 0) error = "--port P is required (0 picks a free port)";
    else if (!o.check_key.empty() && !o.check_key_file.empty()) error = "give --check-key or --check-key-file, not both";
    else if (!o.test_clock.empty() && !o.dev) error = "--test-clock is for test services: it needs --dev";
  }
  if (!error.empty()) {
    std::fprintf(stderr, "tollix-server: %s\nRun tollix-server --help for the options.\n", error.c_str());
    return kUsageStatus;
  }
  // Negative, so that it cannot be confused with an exit status: --help and --version end with 0,
  // usage mistakes with 2.
  return -1;
}

}  // namespace tollix_server
