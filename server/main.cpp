// tollix-server: the Tollix leaderboard and maker message service.
#include <cstdio>
#include <string>
#include <vector>

#include "operator_commands.h"
#include "options.h"
#include "serve.h"

int main(int argc, char** argv) {
  using namespace tollix_server;
  const std::vector<std::string> args(argv + 1, argv + argc);
  Options options;
  std::string error;
  if (!parse_options(args, options, error)) {
    std::fprintf(stderr, "tollix-server: %s\n%s", error.c_str(), usage_text());
    return 2;
  }
  switch (options.command) {
    case Command::help:
      std::fputs(usage_text(), stdout);
      return 0;
    case Command::list:
      return run_list(options);
    case Command::delete_score:
      return run_delete_score(options);
    case Command::seed:
      return run_seed(options);
    case Command::check_value:
      return run_check_value(options);
    case Command::serve:
      break;
  }
  return run_serve(options);
}
