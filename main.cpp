// Tollix: a number puzzle. Parses the options and runs the game in a window or headless.
#include <cstdio>
#include <string>

#include "engine/app.h"
#include "startup/setup.h"

int main(int argc, char** argv) {
  eng::Options o;
  std::string err;
  if (!eng::parse_options(argc, argv, o, err)) {
    std::fprintf(stderr, "tollix: %s\n", err.c_str());
    return 2;
  }
  return eng::run(o, tx::game_hooks());
}
