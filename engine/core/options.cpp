// Command-line options of the program and of its headless driver, through CLI11.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "engine/core/app.h"

namespace eng {

namespace {

// "640x960" -> 640, 960; the same bounds the display fitting copes with.
std::string read_display(const std::string& v, Options& o) {
  // Only the first x splits the text. The checks run before o is touched, so a refused value
  // leaves the display size as it was.
  const size_t x = v.find('x');
  char* end = nullptr;
  if (x == std::string::npos) return "--display takes WxH";
  const long w = std::strtol(v.c_str(), &end, 10);
  // The number must end exactly at the x, so "64ax960" stops early and fails. "x960" passes here,
  // with nothing converted and w at 0, and is caught by the range test below.
  if (end != v.c_str() + x) return "--display takes WxH";
  const long h = std::strtol(v.c_str() + x + 1, &end, 10);
  if (*end || x + 1 == v.size() || w <= 0 || h <= 0 || w > 20000 || h > 20000) return "--display takes WxH";
  o.display_w = int(w);
  o.display_h = int(h);
  return {};
}

}  // namespace

// Returns -1 when the options were read, 0 after --help or --version has printed, and 2 after an
// error line on standard error. The options write straight into o, so a field keeps its earlier
// value unless its option is given, and o may be partly filled when 2 comes back.
int parse_options(int argc, char** argv, Options& o, const ProgramInfo& info) {
  CLI::App app(info.summary, info.name);
  app.set_version_flag("--version", info.name + " " + info.version);
  app.get_formatter()->column_width(34);

  const char* play = "Playing";
  app.add_option("--lang", o.lang, "Language of the texts (en, es, fr); default: from the environment")
      ->type_name("CODE")
      ->group(play);
  app.add_option("--storage", o.storage, "Folder of the settings and scores; default: the game's own in $XDG_DATA_HOME")
      ->type_name("DIR")
      ->group(play);
  app.add_flag("--offline", o.offline, "Start without network")->group(play);
  // These callbacks run later, inside app.parse, so each one holds its own copy of the name
  // instead of the loop's variable.
  for (const ExtraOption& x : info.extra_options)
    app.add_option("--" + x.name, x.help)
        ->type_name(x.type_name)
        ->group(play)
        ->each([&o, name = x.name](const std::string& v) { o.extra[name] = v; });
  app.add_option("--http-timeout", o.http_timeout, "Seconds a request may take (default 15)")
      ->type_name("SECONDS")
      ->group(play)
      ->check(CLI::PositiveNumber);
  app.add_flag("--verbose", o.verbose, "Copy debug lines to standard error too (they always go to debug.log)")
      ->group(play);
  app.add_flag("--quiet", o.quiet, "Keep debug lines out of standard error (the default; wins over --verbose)")
      ->group(play);

  const char* dev = "Device";
  app.add_option("--os", o.os, "Platform to behave as: desktop, android, ios or web")
      ->group(dev)
      ->check(CLI::IsMember({"desktop", "android", "ios", "web"}))
      ->type_name("NAME");
  app.add_flag("--handheld", o.handheld, "With --os web: the browser is on a phone or tablet")->group(dev);
  // Held as text, since one value fills two fields; it is split after the parse.
  std::string display;
  app.add_option("--display", display, "Display size in pixels, WxH")->type_name("WxH")->group(dev);
  app.add_option("--device-class", o.device_class, "Device class (2 and 3: iOS tablets)")->type_name("N")->group(dev);
  app.add_option("--render-budget", o.render_budget_mb, "Megabytes the renderer may keep (rasters, text, canvases)")
      ->type_name("MB")
      ->group(dev)
      ->check(CLI::Range(1, 4096));
  app.add_option("--pixel-scale", o.pixel_scale, "Device pixels per view pixel the picture is drawn at (0: the window's)")
      ->type_name("K")
      ->group(dev)
      ->check(CLI::Range(0.0, 8.0));

  const char* drv = "Headless driver";
  app.add_flag("--headless", o.headless, "Run without a window, drawing into memory")->group(drv);
  app.add_option("--frames", o.frames, "Stop after this many frames")->type_name("N")->group(drv)->check(CLI::NonNegativeNumber);
  app.add_flag("--realtime", o.realtime, "Pace headless frames at 60 per second")->group(drv);
  // The lower bound also keeps zero out: the desktop loop divides its frame time by this, so K = 2
  // gives 16666 / 2 = 8333 microseconds a frame.
  app.add_option("--speed", o.speed, "Paced frames run K times as fast as real time")
      ->type_name("K")
      ->group(drv)
      ->check(CLI::Range(0.1, 16.0));
  app.add_option("--script", o.script, "Play the input script in FILE")->type_name("FILE")->group(drv);
  app.add_option("--dump-state", o.dump_state, "Write the state dump to FILE at the end")->type_name("FILE")->group(drv);
  app.add_option("--scene", o.scene, "Go to this scene right after start-up")->type_name("NAME")->group(drv);
  app.add_option("--draw-every", o.draw_every, "Draw only every N-th frame")->type_name("N")->group(drv)->check(CLI::PositiveNumber);
  app.add_flag("--http-wait", o.http_wait, "Wait for each network answer before the next frame")->group(drv);
  long long seed = 0;  // negative seeds wrap round, as they always have
  // has_seed tells a given "--seed 0" from no seed at all, as both leave 0 in the variable.
  app.add_option("--seed", seed, "Seed of the random numbers, for repeatable runs")
      ->type_name("N")
      ->group(drv)
      ->each([&o](const std::string&) { o.has_seed = true; });

  try {
    app.parse(argc, argv);
    // The conversion is modulo 2^64, so -1 becomes 18446744073709551615.
    o.seed = static_cast<unsigned long long>(seed);
    if (!display.empty()) {
      const std::string err = read_display(display, o);
      // Thrown inside the try so that a bad size takes the same way out as CLI11's own errors: one
      // line and code 2.
      if (!err.empty()) throw CLI::ValidationError(err);
    }
  } catch (const CLI::ParseError& e) {
    // CLI11 reports --help and --version as exceptions too, with exit code 0.
    if (e.get_exit_code() == 0) {
      app.exit(e);  // --help and --version print to standard output
      return 0;
    }
    std::fprintf(stderr, "%s: %s\n", info.name.c_str(), e.what());
    return 2;
  }
  return -1;
}

// A folder given with --storage is used as it stands, without the game's folder name added.
// Otherwise XDG_DATA_HOME, then HOME, then /tmp is the base, and an empty variable counts as
// unset. The loop makes parents first: "/a/b" makes "/a", then "/a/b". It starts at 1 so that a
// leading slash does not yield an empty path.
std::string storage_dir(const Options& o, const std::string& folder) {
  std::string dir = o.storage;
  if (dir.empty()) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && *xdg) dir = std::string(xdg) + "/" + folder;
    else dir = std::string(home && *home ? home : "/tmp") + "/.local/share/" + folder;
  }
  // Make every missing folder on the way; failures show later as failed writes, never as a stop.
  for (size_t p = 1; p <= dir.size(); ++p)
    if (p == dir.size() || dir[p] == '/') ::mkdir(dir.substr(0, p).c_str(), 0755);
  // A trailing slash in --storage is kept, so code that adds a file name must allow for both
  // forms.
  return dir;
}

}  // namespace eng
