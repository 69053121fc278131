// Helpers of the failure tests: play the real game through its menus into a running round, read the stores back,
// and run the real binary in a child process set up to fail (file-size limit, read-only storage).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "tests/support/game_harness.h"

namespace tx_faults {

// From wherever the started game is: through the splash and the main page's play disc into the playing field, the
// start button, then `frames` frames of play with the move search picking the taps. True when a round's clock ran.
bool play_a_round(tx_test::GameHarness& h, int frames = 600);

// Whether the store files in dir read back as the game writes them (a file that is not there, or a folder in its
// place, counts as sound: there is nothing corrupted to read). Empty when sound, else what is wrong.
std::string stores_problem(const std::string& dir);

// The headless script that plays a round in the real binary: through the menus to the start button, taps on
// tokens, a state dump at `dump_frame` into dump_file, and quit.
std::string play_script(const std::string& dump_file, int dump_frame = 1500);

struct ChildRun {
  int exit_code = -1;  // -1 when it did not exit by itself
  int signal = 0;      // the signal that ended it, if any
  std::string output;  // standard error (the debug lines) and standard output
};
// Runs the game binary with the arguments; `prepare` runs in the child before exec (non-zero: the child exits
// with that code at once).
ChildRun run_binary(const std::vector<std::string>& args, const std::function<int()>& prepare = {});

std::string read_text(const std::string& path);
void write_text(const std::string& path, const std::string& text);
// Paths of the entries of `dir` whose names begin with `prefix`.
std::vector<std::string> files_named(const std::string& dir, const std::string& prefix);

}  // namespace tx_faults
