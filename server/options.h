// Command line of tollix-server: serving and the operator's commands.
#pragma once

#include <string>
#include <vector>

#include "http_front.h"
#include "validate.h"

namespace tollix_server {

enum class Command { serve, delete_score, list, seed, help };

struct Options {
  Command command = Command::serve;
  std::string db;
  FrontSettings front;
  UploadLimits limits;
  int rate_limit = 30;
  std::string maker_file;
  std::string check_key;  // from --check-key; the environment is read later
  bool check_key_given = false;
  long long id = -1;         // delete-score
  int table = -1;            // list
  long long limit = 100;     // list
  long long count = 1000000; // seed
  unsigned seed = 1;         // seed
};

// Fills `options`; on a mistake returns false with `error` saying what.
bool parse_options(const std::vector<std::string>& args, Options& options, std::string& error);

const char* usage_text();

}  // namespace tollix_server
