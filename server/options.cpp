// Command line of tollix-server: serving and the operator's commands.
#include "options.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <thread>

namespace tollix_server {

namespace {

bool read_int(const std::string& flag, const std::string& text, long long low, long long high,
              long long& out, std::string& error) {
  // Exact: a number past the range of long long is refused, not read as the
  // largest one (delete-score 2^63 must not delete id 2^63-1).
  long long v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high) {
    error = flag + " needs a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    return false;
  }
  out = v;
  return true;
}

}  // namespace

const char* usage_text() {
  return "usage:\n"
         "  tollix-server --port P --db DB [--host 127.0.0.1] [settings]\n"
         "  tollix-server list --table N --db DB [--limit 100]\n"
         "  tollix-server delete-score ID --db DB\n"
         "  tollix-server seed --db DB [--count 1000000] [--seed 1]\n"
         "  tollix-server check-value --name N --score S --extra E --table T\n"
         "      prints the check value of that upload under the service's key\n"
         "DB is an SQLite file, or a postgresql:// URI to share one database among several nodes\n"
         "settings:\n"
         "  --check-key KEY        upload check key (better: environment TOLLIX_CHECK_KEY)\n"
         "  --max-score N          highest score accepted (10000000)\n"
         "  --max-extra N          highest extra value accepted (100000)\n"
         "  --rate-limit N         uploads a minute per client address, 0 for no limit (30)\n"
         "  --duplicate-window S   seconds in which an identical upload is answered but not\n"
         "                         stored again, 0 to store every one (600)\n"
         "  --connections-per-address N\n"
         "                         open connections one client address may hold (64)\n"
         "  --maker-file FILE      maker message and game counts (key = value lines)\n"
         "  --io-threads N         event loops serving the connections (half the cores, 2 to 8)\n"
         "  --workers N            threads storing uploads (2 per core, 8 to 64)\n"
         "  --max-connections N    open connections; more are refused at once (10000)\n"
         "  --idle-timeout S       seconds a kept-alive connection may sit idle (5)\n"
         "  --request-timeout S    seconds to receive a whole request or send an answer (10)\n";
}

bool parse_options(const std::vector<std::string>& args, Options& o, std::string& error) {
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  o.front.workers = std::min<size_t>(64, std::max<size_t>(8, 2 * cores));
  o.front.io_threads = std::min<size_t>(8, std::max<size_t>(2, cores / 2));
  size_t i = 0;
  if (!args.empty()) {
    const std::string& first = args[0];
    if (first == "list") {
      o.command = Command::list;
      i = 1;
    } else if (first == "seed") {
      o.command = Command::seed;
      i = 1;
    } else if (first == "delete-score") {
      o.command = Command::delete_score;
      if (args.size() < 2 || !read_int("delete-score", args[1], 1, INT64_MAX, o.id, error)) {
        if (error.empty()) error = "delete-score needs the id of a result";
        return false;
      }
      i = 2;
    } else if (first == "check-value") {
      o.command = Command::check_value;
      i = 1;
    } else if (first == "--help" || first == "-h" || first == "help") {
      o.command = Command::help;
      return true;
    }
  }
  bool port_given = false;
  for (; i < args.size(); ++i) {
    const std::string& flag = args[i];
    if (i + 1 >= args.size()) {
      error = flag.rfind("--", 0) == 0 ? flag + " needs a value" : "unexpected " + flag;
      return false;
    }
    const std::string& value = args[++i];
    long long v = 0;
    bool ok = true;
    if (flag == "--db") {
      o.db = value;
    } else if (flag == "--host") {
      o.front.host = value;
    } else if (flag == "--port") {
      ok = read_int(flag, value, 0, 65535, v, error);
      o.front.port = static_cast<int>(v);
      port_given = true;
    } else if (flag == "--check-key") {
      o.check_key = value;
      o.check_key_given = true;
    } else if (flag == "--max-score") {
      ok = read_int(flag, value, 0, INT64_MAX / 2, o.limits.max_score, error);
    } else if (flag == "--max-extra") {
      ok = read_int(flag, value, 0, INT64_MAX / 2, o.limits.max_extra, error);
    } else if (flag == "--rate-limit") {
      ok = read_int(flag, value, 0, 1000000000, v, error);
      o.rate_limit = static_cast<int>(v);
    } else if (flag == "--duplicate-window") {
      ok = read_int(flag, value, 0, 86400 * 365, v, error);
      o.duplicate_window_seconds = static_cast<int>(v);
    } else if (flag == "--connections-per-address") {
      ok = read_int(flag, value, 1, 1000000, v, error);
      o.front.connections_per_address = static_cast<size_t>(v);
    } else if (flag == "--name") {
      o.name = value;
    } else if (flag == "--score") {
      ok = read_int(flag, value, 0, INT64_MAX, o.score, error);
    } else if (flag == "--extra") {
      ok = read_int(flag, value, 0, INT64_MAX, o.extra, error);
    } else if (flag == "--maker-file") {
      o.maker_file = value;
    } else if (flag == "--io-threads") {
      ok = read_int(flag, value, 1, 256, v, error);
      o.front.io_threads = static_cast<size_t>(v);
    } else if (flag == "--workers") {
      ok = read_int(flag, value, 1, 1024, v, error);
      o.front.workers = static_cast<size_t>(v);
    } else if (flag == "--max-connections") {
      ok = read_int(flag, value, 1, 1000000, v, error);
      o.front.max_connections = static_cast<size_t>(v);
    } else if (flag == "--idle-timeout") {
      ok = read_int(flag, value, 1, 3600, v, error);
      o.front.idle_timeout_ms = static_cast<int>(v * 1000);
    } else if (flag == "--request-timeout") {
      ok = read_int(flag, value, 1, 3600, v, error);
      o.front.request_timeout_ms = static_cast<int>(v * 1000);
    } else if (flag == "--table") {
      ok = read_int(flag, value, 0, kTableCount - 1, v, error);
      o.table = static_cast<int>(v);
    } else if (flag == "--limit") {
      ok = read_int(flag, value, 1, INT64_MAX, o.limit, error);
    } else if (flag == "--count") {
      ok = read_int(flag, value, 1, 100000000, o.count, error);
    } else if (flag == "--seed") {
      ok = read_int(flag, value, 0, 4294967295LL, v, error);
      o.seed = static_cast<unsigned>(v);
    } else {
      error = "unknown option " + flag;
      return false;
    }
    if (!ok) return false;
  }
  if (o.command == Command::check_value) {
    if (o.score < 0 || o.extra < 0 || o.table < 0) {
      error = "check-value needs --score S, --extra E and --table T (and --name N, empty when not given)";
      return false;
    }
    return true;
  }
  if (o.db.empty()) {
    error = "--db FILE or --db postgresql://... is required";
    return false;
  }
  if (o.command == Command::serve && !port_given) {
    error = "--port P is required (0 picks a free port)";
    return false;
  }
  if (o.command == Command::list && o.table < 0) {
    error = "list needs --table N (0, 1 or 2)";
    return false;
  }
  return true;
}

}  // namespace tollix_server
