// The program's shell: command-line options, services, the window or headless driver, and the frame loop.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace eng {

class World;

struct Options {
  bool headless = false;
  long long frames = -1;  // stop after this many frames (-1: run until the program ends)
  bool realtime = false;  // headless: pace at 60 frames per second
  double speed = 1;       // paced runs step this many times 60 frames a wall-clock second (tests: quicker games)
  bool http_wait = false;
  bool has_seed = false;
  unsigned long long seed = 0;
  std::string scene;  // go there right after start-up
  std::string os = "desktop";
  bool handheld = false;  // a browser's page on a phone or tablet (other platforms know their own)
  int display_w = -1, display_h = -1;
  int device_class = 0;
  std::string lang;  // empty: from LANG
  bool offline = false;
  std::string storage;  // empty: the game's folder in $XDG_DATA_HOME
  std::string script;
  std::string dump_state;
  double http_timeout = 15;
  std::map<std::string, std::string> extra;  // the game's own options given, by name without the dashes
  int draw_every = 1;  // headless: draw only every N-th frame (soak runs)
  // Debug lines go to debug.log; a player's terminal sees them only when asked for.
  bool verbose = false;
  bool quiet = false;  // no copy to standard error even with verbose
  int render_budget_mb = 0;  // what the renderer keeps between frames (0: its default)
  double pixel_scale = 0;    // device pixels per view pixel (0: the window's picture chooses; headless 1)
  // A run that keeps nothing (the service playing a recorded game): no debug log file, no screenshot.
  bool guest = false;

  // The value of the game's own option NAME, or null when it was not given.
  const std::string* extra_value(const std::string& name) const {
    const auto it = extra.find(name);
    return it == extra.end() ? nullptr : &it->second;
  }
};

// An option the game adds to the command line; it takes one value, kept in Options::extra under its name.
struct ExtraOption {
  std::string name;       // without the leading dashes
  std::string type_name;  // shown in --help, e.g. URL
  std::string help;
};

// What --help and --version say about the program.
struct ProgramInfo {
  std::string name;     // as the user types it
  std::string version;
  std::string summary;  // one line
  std::vector<ExtraOption> extra_options;  // listed in --help among the playing options
};

// Parses argv. -1: run the program; otherwise the exit code, after --help or --version (0, printed to standard
// output) or an unknown option or bad value (2, said on standard error).
int parse_options(int argc, char** argv, Options& o, const ProgramInfo& info);

// The names the game goes by where the engine meets the system.
struct GameIdentity {
  std::string title;                 // the window's
  std::string folder = "game";       // the storage area's, under $XDG_DATA_HOME or ~/.local/share
  std::string picture_prefix = "picture";  // a shared picture's desktop copy is PREFIX-N.png
  std::string user_agent;            // of every HTTP request
  std::string env_prefix = "ENGINE";  // of the environment switches the engine reads, PREFIX_GPU and the like
};

// What the game plugs into the shell.
struct GameHooks {
  GameIdentity identity;
  // Registers scenes, images, fonts and sounds, and names the globals; runs once before the first frame.
  std::function<void(World&, const Options&)> setup;
  // The globals for the state dump.
  std::function<nlohmann::json(World&)> globals;
  // Index of the scene the "--scene" option names is looked up by name; this runs when the program restarts.
  std::function<void(World&)> restart;
};

// Runs the program; returns the process exit code.
int run(const Options& o, const GameHooks& hooks);

// The state dump of the headless driver, as JSON.
nlohmann::json dump_state(World& w, const GameHooks& hooks);

// The storage area for the options: --storage, else FOLDER in $XDG_DATA_HOME, else ~/.local/share/FOLDER (created).
std::string storage_dir(const Options& o, const std::string& folder);

}  // namespace eng
