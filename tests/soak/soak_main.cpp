// tollix_soak: the real game in the headless runtime driven by a seeded random player for N frames, the
// invariants checked after every frame. The program is started afresh (same storage) every segment, in turn as
// an Android phone, a desktop and an iPhone, and whenever the player ends it.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/app.h"
#include "base/service_options.h"
#include "engine/core/runtime.h"
#include "engine/render/pixel_pool.h"
#include "engine/storage/storage.h"
#include "app/setup.h"
#include "tests/soak/invariants.h"
#include "tests/soak/random_player.h"

namespace {

// Drives the game headless for a set number of frames. main turns the command line into Args,
// picks a storage folder, then loops over runs, each with a new Runtime and RandomPlayer over the
// same folder. Within a run every frame goes the same way: the player supplies input, the runtime
// runs the frame, the player records what it reached, and the invariants are checked. A failed
// check stops both loops. Counters of each run are added to totals before its runtime is
// destroyed, and the report and exit code come from those totals.
struct Args {
  long long frames = 20000;
  unsigned long long seed = 1;
  long long segment = 50000;
  int draw_every = 10;
  std::string os;  // empty: each segment in turn android, desktop, ios
  std::string storage;
  bool keep = false;
  std::string leaderboard_url, maker_url;
  long long report_every = 0;  // print progress (frames, resident memory) every N frames
  int render_budget_mb = 0;    // 0: the renderer's default
  double pixel_scale = 0;      // 0: the headless default, 1
  bool trace_peak = false;     // print every rise of the peak by half a megabyte, with its frame and scene
};

// Hands back 2, which main returns as is, so a bad command line can be told from a failed soak,
// which exits with 1.
int usage() {
  std::fprintf(stderr,
               "usage: tollix_soak [--frames N] [--seed S] [--segment N] [--draw-every N] [--os android|ios|desktop]\n"
               "                   [--storage DIR] [--keep] [--leaderboard-url URL] [--maker-url URL]\n"
               "                   [--report-every N] [--render-budget MB] [--pixel-scale K] [--trace-peak]\n");
  return 2;
}

bool parse_args(int argc, char** argv, Args& a) {
  for (int i = 1; i < argc; ++i) {
    const std::string k = argv[i];
    // Moves the loop's own index on, so an option's value is not read again as the next option.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    // The two flags must be tested before value(v), which consumes the next argument for whatever
    // reaches it. Below that call, "--keep --seed 5" would take "--seed" as the value of --keep.
    if (k == "--keep") {
      a.keep = true;
    } else if (k == "--trace-peak") {
      a.trace_peak = true;
    } else if (!value(v)) {
      return false;
    } else if (k == "--frames") {
      a.frames = std::atoll(v.c_str());
    } else if (k == "--seed") {
      a.seed = std::strtoull(v.c_str(), nullptr, 10);
    } else if (k == "--segment") {
      a.segment = std::atoll(v.c_str());
    } else if (k == "--draw-every") {
      a.draw_every = std::atoi(v.c_str());
    } else if (k == "--report-every") {
      a.report_every = std::atoll(v.c_str());
    } else if (k == "--render-budget") {
      a.render_budget_mb = std::atoi(v.c_str());
    } else if (k == "--pixel-scale") {
      a.pixel_scale = std::atof(v.c_str());
    } else if (k == "--os") {
      a.os = v;
    } else if (k == "--storage") {
      a.storage = v;
    } else if (k == "--leaderboard-url") {
      a.leaderboard_url = v;
    } else if (k == "--maker-url") {
      a.maker_url = v;
    } else {
      return false;
    }
  }
  // A segment of 0 would make every run end where it began, so the outer loop would never finish,
  // and draw_every is a divisor in main. Text that is not a number reads as 0, so "--segment abc"
  // is refused here. Zero frames is allowed and goes straight to the report.
  return a.frames >= 0 && a.segment > 0 && a.draw_every > 0;
}

// Developer screenshots (F12) pile up over a long run; a person would clear them too.
void clear_screenshots(const std::string& dir) {
  // With an error code, a folder that cannot be opened gives an empty loop instead of an
  // exception.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("screenshot_", 0) == 0) std::filesystem::remove(e.path(), ec);
  }
}

// Resident memory now, from /proc (the peak alone cannot tell growth from a one-off).
long rss_kb() {
  // The second field of statm is the resident size in pages; the first is read only to get past
  // it. With pages of 4096 bytes, 1000 resident pages give 4000 KB. A failed read gives 0.
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

long peak_rss_kb() {
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  // Linux reports this in kilobytes. It is a high-water mark for the whole process, so it does not
  // fall when a run ends and its runtime is freed.
  return ru.ru_maxrss;
}

// Pages faulted in so far: each is a fresh page the process touched, most of them pixel buffers mapped anew.
long long page_faults() {
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  // Minor and major faults together, counted since the process began; main subtracts the figure it
  // took at the start.
  return ru.ru_minflt + ru.ru_majflt;
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  if (!parse_args(argc, argv, a)) return usage();
  std::string dir = a.storage;
  if (dir.empty()) {
    // mkdtemp writes the chosen name over the X characters in place, so the pattern has to be a
    // modifiable string; afterwards it holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "tollix-soak-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      std::perror("tollix_soak: mkdtemp");
      return 1;
    }
    dir = pattern;
  }

  const char* systems[] = {"android", "desktop", "ios"};
  const auto t0 = std::chrono::steady_clock::now();
  const long long faults0 = page_faults();
  // Outlives the single runs, so new_run() has to tell it of each restart.
  tx_soak::Invariants inv;
  tx_soak::Coverage total;
  long long done = 0, runs = 0, rasters = 0, text_renders = 0;
  // Where the peak was reached: a one-off spike and a slow climb call for different mends.
  long peak_kb = 0;
  long long peak_frame = 0;
  std::string peak_scene;
  std::string failure;
  // The multiplication sets neighbouring seeds far apart. Each run adds one to this value, so
  // without it run 1 of seed 1 would get the same player as run 0 of seed 2. Unsigned arithmetic
  // wraps, so a large seed is fine.
  std::uint64_t player_seed = a.seed * 0x9E3779B97F4A7C15ull + 1;

  while (done < a.frames && failure.empty()) {
    eng::Options o;
    o.headless = true;
    o.quiet = true;
    o.has_seed = true;
    // Each run gets its own game seed, yet the whole soak repeats from one number: with --seed 5
    // the runs use 5, 6, 7 and so on.
    o.seed = a.seed + static_cast<unsigned long long>(runs);
    // Chosen by run number, not by frame, so a run the player ends early also moves on to the next
    // system: android, desktop, ios, android again.
    o.os = a.os.empty() ? systems[runs % 3] : a.os;
    o.storage = dir;
    o.http_timeout = 2;
    o.render_budget_mb = a.render_budget_mb;
    o.pixel_scale = a.pixel_scale;
    if (!a.leaderboard_url.empty()) o.extra[tx::kLeaderboardUrlOption] = a.leaderboard_url;
    if (!a.maker_url.empty()) o.extra[tx::kMakerUrlOption] = a.maker_url;
    // Declared inside the loop, so the runtime is destroyed before the next one opens the same
    // storage folder. The player below keeps a reference to it and, being declared later, is
    // destroyed first.
    eng::Runtime rt(o, tx::game_hooks());
    if (!rt.ok()) {
      std::fprintf(stderr, "tollix_soak: the runtime did not start\n");
      return 1;
    }
    rt.start();
    inv.new_run();
    tx_soak::RandomPlayer player(rt, player_seed++);
    // With 120000 frames and segments of 50000 the runs end at 50000, 100000 and 120000. If the
    // player quits at frame 30000, the next run gets a full segment, up to 80000.
    const long long end = std::min(a.frames, done + a.segment);
    while (done < end && !rt.world().ending()) {
      std::vector<eng::InputEvent> in = player.next_input();
      // Counted before the frame runs, so frame numbers start at 1 and, with draw_every at 10,
      // frames 10, 20, 30 are drawn while the others only update.
      ++done;
      rt.frame(in, done % a.draw_every == 0);
      player.observe();
      // The peak can only rise, so this block runs just on the frames that set a new one, and the
      // frame and scene stored with it belong to the last rise.
      if (const long now = peak_rss_kb(); now > peak_kb) {
        // peak_kb starts at 0, so with --trace-peak the first frame prints the baseline. The flush
        // makes the line appear at once even when output goes to a file.
        if (a.trace_peak && now > peak_kb + 512)
          std::printf("peak %.1f MB at frame %lld: %s, renderer keeps %.1f MB, pixel pool holds %.1f MB\n",
                      now / 1024.0, done, rt.world().scene_name().c_str(), double(rt.gfx.kept_bytes()) / (1 << 20),
                      double(eng::pixel_pool().stats().held) / (1 << 20)),
              std::fflush(stdout);
        peak_kb = now;
        peak_frame = done;
        peak_scene = rt.world().scene_name();
      }
      if (a.report_every > 0 && done % a.report_every == 0)
        std::printf("frame %lld: %s, resident %.1f MB, renderer keeps %.1f MB\n", done, rt.world().scene_name().c_str(),
                    double(rss_kb()) / 1024, double(rt.gfx.kept_bytes()) / (1 << 20)),
            std::fflush(stdout);
      // An empty string means all invariants hold; any text is the failure, and it also ends the
      // outer loop.
      failure = inv.check(rt);
      if (!failure.empty()) {
        // The dump goes into the storage folder, next to the saved files the failing run was
        // using.
        const std::string dump = dir + "/soak-failure.json";
        eng::atomic_write(dump, rt.dump().dump(1));
        std::fprintf(stderr, "tollix_soak: frame %lld (run %lld, %s, scene %s, seed %llu): %s\nstate: %s\n", done,
                     runs, o.os.c_str(), rt.world().scene_name().c_str(), a.seed, failure.c_str(), dump.c_str());
        // Keeps the clean-up at the end from deleting the dump just written.
        a.keep = true;
        // Leaves only the frame loop: the failing run's counters and coverage still go into the
        // totals below.
        break;
      }
    }
    // Both counters belong to this run's renderer, so they must be read before the runtime goes
    // out of scope.
    rasters += rt.gfx.image_rasters();
    text_renders += rt.gfx.text_renders();
    player.settle_device();
    const auto& c = player.coverage;
    // Scenes, pages and modes are merged as sets, so one reached in several runs counts once; the
    // plain counters are summed.
    total.scenes.insert(c.scenes.begin(), c.scenes.end());
    total.menu_pages.insert(c.menu_pages.begin(), c.menu_pages.end());
    total.modes_played.insert(c.modes_played.begin(), c.modes_played.end());
    total.taps += c.taps, total.drags += c.drags, total.keys += c.keys, total.texts += c.texts;
    total.wheels += c.wheels, total.turns += c.turns, total.backgrounds += c.backgrounds;
    total.network_switches += c.network_switches, total.sums += c.sums, total.games_ended += c.games_ended;
    total.rounds += c.rounds, total.lives_lost += c.lives_lost;
    // Moves on the game seed and the system of the next run.
    ++runs;
    clear_screenshots(dir);
  }

  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("tollix_soak: %lld frames in %lld runs, %.1f s (%.0f frames/s), peak RSS %.1f MB, seed %llu\n", done,
              runs, secs, secs > 0 ? double(done) / secs : 0.0, double(peak_rss_kb()) / 1024, a.seed);
  std::printf("peak reached at frame %lld (%s)\n", peak_frame, peak_scene.c_str());
  // For example, 50000 faults over 20000 frames print as 2500 per 1,000 frames.
  std::printf("page faults: %lld, %.0f per 1,000 frames\n", page_faults() - faults0,
              done > 0 ? 1000.0 * double(page_faults() - faults0) / double(done) : 0.0);
  std::printf("reached: %s\n", total.summary().c_str());
  std::printf("renderer: %lld image rasters, %lld texts rendered\n", rasters, text_renders);
  const eng::PixelPool::Stats pool = eng::pixel_pool().stats();
  std::printf("pixel pool: %lld buffers reused, %lld resized, %lld made, %lld freed for want of room, %.1f MB held\n",
              pool.reused, pool.resized, pool.fresh, pool.released, double(pool.held) / (1 << 20));
  // This holds for a folder named with --storage too: without --keep it is deleted at the end, so
  // pass --keep to use the same folder in a later soak.
  if (!a.keep) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  } else {
    std::printf("storage kept in %s\n", dir.c_str());
  }
  return failure.empty() ? 0 : 1;
}
