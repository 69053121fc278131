// Tollix: a number puzzle. Parses the options and runs the game in a window or headless.
#include "engine/core/app.h"
#include "app/setup.h"

int main(int argc, char** argv) {
  eng::Options o;
  const int code = eng::parse_options(argc, argv, o, tx::program_info(TOLLIX_VERSION));
  if (code >= 0) return code;
  return eng::run(o, tx::game_hooks());
}
