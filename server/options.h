// Command line of tollix-server: serving and the operator's commands.
#pragma once

#include <string>
#include <vector>

#include "http_front.h"
#include "validate.h"

namespace tollix_server {

enum class Command { serve, delete_score, list, seed, check_value, help };

struct Options {
  Command command = Command::serve;
  std::string db;
  FrontSettings front;
  UploadLimits limits;
  int rate_limit = 30;
  int duplicate_window_seconds = 600;  // an identical upload within it is not stored again
  std::string maker_file;
  std::string check_key;  // from --check-key; the environment is read later
  bool check_key_given = false;
  long long id = -1;         // delete-score
  int table = -1;            // list
  long long limit = 100;     // list
  long long count = 1000000; // seed
  unsigned seed = 1;         // seed
  std::string name;          // check-value
  long long score = -1;      // check-value
  long long extra = -1;      // check-value
};

// Fills `options`; on a mistake returns false with `error` saying what.
bool parse_options(const std::vector<std::string>& args, Options& options, std::string& error);

const char* usage_text();

}  // namespace tollix_server
