// Command line and configuration file of tollix-server: serving and the operator's commands.
#pragma once

#include <string>
#include <vector>

#include "http_front.h"
#include "log.h"
#include "net_address.h"
#include "validate.h"

namespace tollix_server {

enum class Command { serve, delete_score, list, seed, check_value, backup, hide_name, unhide_name, delete_player, replay };

struct Options {
  Command command = Command::serve;
  std::string db;
  FrontSettings front;
  UploadLimits limits;
  int rate_limit = 30;
  int duplicate_window_seconds = 600;  // an identical upload within it is not stored again
  std::string maker_file;
  std::string web_root;        // the browser game's site; empty: the installed tree's
  std::string check_key;       // from --check-key; the environment is read later
  std::string check_key_file;  // from --check-key-file
  bool dev = false;            // the development key is allowed
  std::string deletion_log;    // --deletion-log: the operator's decisions, applied at every start
  std::string test_clock;      // --test-clock: a file holding the time (with --dev only)
  CidrSet trusted_proxies;
  CidrSet admin_allow;         // who may read /healthz and /metrics
  LogFormat log_format = LogFormat::text;
  AccessLogPolicy access_log;
  std::string access_log_text = "all";
  int drain_timeout_ms = 10000;
  long long id = -1;         // delete-score
  int table = -1;            // list
  long long limit = 100;     // list
  long long count = 1000000; // seed
  unsigned seed = 1;         // seed
  std::string backup_to;     // backup
  std::string name;          // check-value
  long long score = -1;      // check-value
  long long extra = -1;      // check-value
  std::string replay_file;   // check-value: the upload's "rp" field as sent
  bool require_replay = false;
  size_t replay_players = 0;  // games played again at once (0: one per core)
  size_t replay_queue = 64;   // uploads waiting for a player before "busy"
};

// Reads the command line (and the --config file it names) into `options`.
// Returns -1 when the program should go on; otherwise the exit status, after
// help or the version has been printed on stdout or a mistake on stderr.
int parse_options(int argc, const char* const* argv, Options& options);

}  // namespace tollix_server
