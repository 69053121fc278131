// tollix-server: the Tollix leaderboard and maker message service.
#include "operator_commands.h"
#include "options.h"
#include "player_commands.h"
#include "serve.h"

// Reads the command line into one Options value and hands it to a single command, whose result
// becomes the exit status. Zero or more from parse_options ends the process before any command
// runs; only a negative status reaches the switch.
int main(int argc, char** argv) {
  using namespace tollix_server;
  Options options;
  const int status = parse_options(argc, argv, options);
  if (status >= 0) return status;
  switch (options.command) {
    case Command::list:
      return run_list(options);
    case Command::delete_score:
      return run_delete_score(options);
    case Command::seed:
      return run_seed(options);
    case Command::backup:
      return run_backup(options);
    case Command::check_value:
      return run_check_value(options);
    case Command::hide_name:
      return run_hide_name(options);
    case Command::unhide_name:
      return run_unhide_name(options);
    case Command::delete_player:
      return run_delete_player(options);
    case Command::replay:
      return run_replay(options);
    case Command::serve:
      // Leaves the switch for the run_serve call after it.
      break;
  }
  return run_serve(options);
}
