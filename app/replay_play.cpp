// The replay player: the real game, headless and undrawn, on a scratch storage folder, fed the recorded inputs.
#include "protocol/replay_play.h"

#include <dirent.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <mutex>

#include "engine/core/runtime.h"
#include "engine/storage/storage.h"
#include "app/setup.h"
#include "puzzle/game_record.h"
#include "base/globals.h"
#include "puzzle/game_controller.h"
#include "scores/hiscores.h"
#include "scores/replay_feed.h"
#include "puzzle/state.h"

namespace replay {

namespace {

// Frames from the start to the playing field's first one; far more than the start-up takes.
constexpr int kStartFrames = 60;

// Runtimes are made one at a time: the engine's start sets the process's environment for its drivers.
std::mutex& start_mutex() {
  // One mutex for the whole process, shared by the players on every thread; the language makes its
  // first-use construction thread-safe.
  static std::mutex m;
  return m;
}

// Gives the name the engine's options take for a recorded platform number. Whatever is not listed
// becomes "desktop", so play() has to refuse bad numbers before this runs.
const char* os_name(uint32_t platform) {
  switch (eng::Platform(platform)) {
    case eng::Platform::Android: return "android";
    case eng::Platform::Ios: return "ios";
    case eng::Platform::Web: return "web";
    default: return "desktop";
  }
}

// Removes the files directly inside `dir`. A subfolder would stay, since unlink does not remove
// folders, and a folder that cannot be opened is passed over quietly.
void empty_folder(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") ::unlink((dir + "/" + name).c_str());
  }
  ::closedir(d);
}

}  // namespace

// A player's scratch folder and the runtime it keeps between replays. The five numbers describe
// the device that runtime was built for and mean something only while `rt` is set.
struct Player::Impl {
  std::string dir;
  std::unique_ptr<eng::Runtime> rt;
  uint32_t platform = 0, display_w = 0, display_h = 0, device_class = 0, handheld = 0;

  // The runtime goes first, while its storage folder still exists; the files go next, because
  // rmdir removes only an empty folder.
  ~Impl() {
    rt.reset();
    empty_folder(dir);
    ::rmdir(dir.c_str());
  }

  // A world started afresh for this device: made anew only when the device differs from the last replay's.
  bool fresh_world(const Replay& r) {
    // Emptied on both paths, so the next start finds no settings or scores left by the replay
    // before.
    empty_folder(dir);
    if (rt && platform == r.platform && display_w == r.display_w && display_h == r.display_h &&
        device_class == r.device_class && handheld == r.handheld) {
      rt->world().restart_program();
      rt->frame({}, false);
      return true;
    }
    // Destroyed before its successor is built, so two runtimes never share the scratch folder.
    rt.reset();
    eng::Options o;
    o.headless = true;
    o.quiet = true;
    o.guest = true;
    o.offline = true;
    o.storage = dir;
    // init's alarm looks this name up and goes straight to the playing field, past the splash and
    // the menus.
    o.scene = "rm_playground";
    o.os = os_name(r.platform);
    o.display_w = int(r.display_w);
    o.display_h = int(r.display_h);
    o.device_class = int(r.device_class);
    o.handheld = r.handheld != 0;
    o.lang = "en";
    {
      std::lock_guard<std::mutex> lock(start_mutex());
      rt = std::make_unique<eng::Runtime>(o, tx::game_hooks());
    }
    // With `rt` null again, the next replay builds a runtime whatever device numbers are still
    // stored here.
    if (!rt->ok()) {
      rt.reset();
      return false;
    }
    platform = r.platform;
    display_w = r.display_w;
    display_h = r.display_h;
    device_class = r.device_class;
    handheld = r.handheld;
    rt->start();
    return true;
  }
};

Player::Player() : impl_(std::make_unique<Impl>()) {
  const char* tmp = std::getenv("TMPDIR");
  // Scratch: nothing written there is synced, and it goes with the player.
  std::string pattern = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (tmp && *tmp ? tmp : "/tmp")) +
                        "/tollix-replay-XXXXXX";
  // mkdtemp creates the folder and writes its real name over the X's in place. If it fails, `dir`
  // stays empty and play() refuses every replay.
  if (::mkdtemp(pattern.data())) impl_->dir = pattern;
}

Player::~Player() = default;

Outcome Player::play(const Replay& r) {
  Outcome out;
  // The comma sets the refusal first and then returns `out`, along with whatever results were
  // already filled in.
  if (r.rules != kRulesVersion) return out.refusal = "rules of another version", out;
  if (r.mode > 3) return out.refusal = "no such mode", out;
  if (r.target < 2 || r.target > 99) return out.refusal = "target value out of range", out;
  if (r.platform > uint32_t(eng::Platform::Web) || r.platform == uint32_t(eng::Platform::WindowsPhone)) return out.refusal = "no such platform", out;
  if (r.display_w < 100 || r.display_h < 100) return out.refusal = "display too small", out;
  if (impl_->dir.empty()) return out.refusal = "no scratch folder for the replay", out;

  eng::ScratchWrites scratch;
  if (!impl_->fresh_world(r)) return out.refusal = "the game could not start", out;
  eng::Runtime& rt = *impl_->rt;
  eng::World& w = rt.world();
  tx::Globals& g = tx::G(w);
  tx::puzzle::State& ps = tx::puzzle::state(w);
  // These take the place of what init_globals loads from settings (mode 3 and value 11 in an empty
  // folder), and are set before the frames below in which the game controller appears.
  ps.game_mode = r.mode;
  ps.value_to_reach = r.target;
  g.games_played = r.games_played;
  rt.random.force_game_seed(r.seed);
  rt.device.paused = false;

  tx::game* c = nullptr;
  // The search comes before each frame, so no frame runs once the controller is found and recorded
  // frame 0 is the next one played.
  for (int i = 0; i < kStartFrames && !(c = tx::find_game(w)); ++i) rt.frame({}, false);
  if (!c) return out.refusal = "the game did not start", out;
  // The record holds the view in half units: a width of 640.3 gives 1280.6, compared as 1281.
  if (std::lround(w.view.w * 2) != long(r.view_w2) || std::lround(w.view.h * 2) != long(r.view_h2))
    return out.refusal = "the replay was fitted to another view", out;
  // The controller may be destroyed during a frame, so it is looked up by id before `c` is used
  // again.
  const int game_id = c->id();

  tx::ReplayFeed feed(r);
  std::vector<eng::InputEvent> input;
  double round = c->game_round;
  bool gone = false;
  for (uint32_t f = 0; f < r.frames; ++f) {
    input.clear();
    feed.frame_inputs(f, input, rt.device.paused);
    rt.frame(input, false);
    out.frames = f + 1;
    // Where the record ended: the end page asked for after the last life, or the controller gone.
    const eng::Instance* alive = w.find(game_id);
    if (!alive || !alive->alive() || tx::game_over(w)) {
      gone = true;
      break;
    }
    // A change of round stores the score reached so far; the last round has no change after it and
    // is added below the loop. A score of 120 at the change and 300 at the end gives 120, 300.
    if (c->game_round != round) {
      out.round_scores.push_back((long long)ps.score);
      round = c->game_round;
    }
    if (w.ending()) break;
  }
  out.taps = feed.taps();
  // The game must end exactly on the last recorded frame: with 500 frames, in the pass where `f`
  // is 499. Running out of frames is refused here, an earlier end on the next line.
  if (!gone) return out.refusal = "the replay ends before the game does", out;
  if (out.frames < r.frames) return out.refusal = "the game ends before the replay does", out;
  if (!tx::game_over(w)) return out.refusal = "the game was left, not played to its end", out;
  out.round_scores.push_back((long long)ps.score);
  out.score = (long long)ps.score;
  out.extra = (long long)std::floor(ps.extra_data);
  out.table = int(tx::get_table_number(ps.game_mode));
  return out;
}

}  // namespace replay
