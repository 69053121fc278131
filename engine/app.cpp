// The program's shell: services set up from the options, the window's event loop or the headless driver.
#include "engine/app.h"
#include "engine/runtime.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <thread>

#include "engine/audio.h"
#include "engine/device.h"
#include "engine/gfx.h"
#include "engine/http.h"
#include "engine/keyboard.h"
#include "engine/locale.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/random.h"
#include "engine/script.h"
#include "engine/storage.h"
#include "engine/window_events.h"
#include "engine/world.h"

namespace eng {

namespace {

// Tests one instance against a script target: the kind must fit first, then each wanted field must
// equal what dump_fields reports. A field the instance does not report makes the match fail, and
// so does one holding anything but a number, string or boolean. A target with no fields matches on
// kind alone.
bool matches(const Instance* inst, const Target& t) {
  bool kind_ok = false;
  // Walking up through the base kinds lets a target that names a base kind pick an instance of a
  // kind derived from it.
  for (const KindInfo* k = &inst->kind(); k; k = k->base)
    if (t.kind == k->name) kind_ok = true;
  if (!kind_ok) return false;
  if (t.fields.empty()) return true;
  nlohmann::json f = nlohmann::json::object();
  inst->dump_fields(f);
  for (const auto& [key, want] : t.fields) {
    if (!f.contains(key)) return false;
    const auto& v = f[key];
    if (v.is_number()) {
      // Numbers are compared by value, not as text, with a tolerance for rounding: a field of 3.0
      // fits a wanted "3", while a wanted "3.1" is off by 0.1 and fails.
      if (std::fabs(v.get<double>() - parse_number(want)) > 1e-9) return false;
    } else if (v.is_string()) {
      if (v.get<std::string>() != want) return false;
    } else if (v.is_boolean()) {
      // A true field accepts either "true" or "1", a false one "false" or "0".
      if ((v.get<bool>() ? "true" : "false") != want && (v.get<bool>() ? "1" : "0") != want) return false;
    } else {
      return false;
    }
  }
  return true;
}

// Resolves "X Y" or "@target" at args[i...]; false when nothing matches (logged).
bool resolve_point(World& w, const std::vector<std::string>& args, size_t i, double& x, double& y) {
  if (i < args.size() && !args[i].empty() && args[i][0] == '@') {
    Target t;
    if (!parse_target(args[i], t)) {
      w.debug("Script: bad target " + args[i]);
      return false;
    }
    // The first match in live() order wins, so a target that fits several instances needs more
    // fields to single one out.
    for (Instance* inst : w.live())
      if (matches(inst, t)) {
        // Instances sit in world coordinates but input is given relative to the view: an instance
        // at x 700 with the view at 100 yields 600. Plain "X Y" arguments below are taken as view
        // coordinates already.
        x = inst->x - w.view.x;
        y = inst->y - w.view.y;
        return true;
      }
    w.debug("Script: no instance matches " + args[i]);
    return false;
  }
  if (i + 1 >= args.size()) return false;
  x = parse_number(args[i]);
  y = parse_number(args[i + 1]);
  return true;
}

// The handler only sets this flag, because logging or allocating inside a signal handler is not
// allowed. The main loop tests it before each frame, so the state dump and the saving of the
// window still happen after SIGINT or SIGTERM.
volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

}  // namespace

// Builds the JSON written by the script's "dump" verb and by the dump_state option at the end of a
// run. Without a globals hook that entry is an empty object, so the key is present either way.
nlohmann::json dump_state(World& w, const GameHooks& hooks) {
  nlohmann::json j;
  j["frame"] = w.frame_number();
  j["scene"] = w.scene_name();
  j["view"] = {{"x", w.view.x}, {"y", w.view.y}, {"w", w.view.w}, {"h", w.view.h}};
  const PixelRect pic = w.gfx().picture_rect();
  j["window"] = {{"w", w.gfx().window_width()},
                 {"h", w.gfx().window_height()},
                 {"fullscreen", w.gfx().fullscreen()},
                 {"icon", w.gfx().has_window_icon()},
                 {"picture", {{"x", pic.x}, {"y", pic.y}, {"w", pic.w}, {"h", pic.h}}}};
  j["display"] = {{"w", w.device().display_w}, {"h", w.device().display_h}};
  j["globals"] = hooks.globals ? hooks.globals(w) : nlohmann::json::object();
  nlohmann::json arr = nlohmann::json::array();
  for (Instance* inst : w.live()) {
    nlohmann::json f = nlohmann::json::object();
    inst->dump_fields(f);
    arr.push_back({{"id", inst->id()},
                   {"kind", inst->kind().name},
                   {"x", inst->x},
                   {"y", inst->y},
                   {"depth", inst->depth},
                   {"persistent", inst->persistent},
                   {"fields", std::move(f)}});
  }
  j["instances"] = std::move(arr);
  nlohmann::json log = nlohmann::json::array();
  for (const auto& l : w.log().recent()) log.push_back(l);
  j["log"] = std::move(log);
  // Indexing creates the "platform" entry, and the platform then fills it in place through the
  // reference.
  w.platform().dump(j["platform"]);
  return j;
}

// Brings the services up first and the world last, since the world is handed pointers to them. The
// early return on a renderer failure leaves without a world and without setting ok_, which is why
// run() asks ok() before touching rt.world().
Runtime::Runtime(const Options& o, const GameHooks& hooks) : opts_(o), hooks_(hooks) {
#ifdef __GLIBC__
  // Pixel buffers come and go as the renderer's caches turn over. With glibc's sliding threshold a freed big
  // buffer moves the threshold up, so later ones come from the heap, which then cannot shrink: memory would grow
  // with play. A fixed threshold keeps every big buffer in its own mapping, given back when freed.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  log.set_quiet(o.quiet);
  std::string storage = storage_dir(o);
  log.open(storage);

  device.platform = o.os == "android" ? Platform::Android : o.os == "ios" ? Platform::Ios : Platform::Desktop;
  device.language = o.lang.empty() ? language_from_env() : o.lang;
  device.network = !o.offline;
  device.device_class = o.device_class;

  if (o.headless) {
    // The final 0 keeps a driver already named in the environment. Both variables are set ahead of
    // gfx.init and audio.init, as SDL reads them when a subsystem starts.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
  if (!gfx.init(o.headless, 640, 960, 640, 960, "Tollix")) {
    log.line("Could not open the display; running headless.");
    if (!gfx.init(true, 640, 960, 640, 960, "Tollix")) {
      log.line("Could not start the renderer.");
      return;
    }
  }
  double density = 1;
  if (!gfx.headless()) {
    float dpi = 0;
    // A failed query counts as 0 dpi, so density_scale gets a definite value.
    if (SDL_GetDisplayDPI(0, &dpi, nullptr, nullptr) != 0) dpi = 0;
    density = density_scale(std::getenv("GDK_SCALE"), dpi);
    // Set only when there is a real window. save_window() does nothing while this is empty, so a
    // headless run leaves the remembered size alone.
    window_file_ = storage + "/window.ini";
    const WindowMemory last = load_window_memory(window_file_);
    gfx.set_window_policy(density, last);
    if (last.fullscreen) gfx.set_fullscreen(true);
  }
  // The first case that fits decides the display size: an explicit size, then a fixed portrait
  // screen for the phone platforms, then the real screen divided by the density (3840 pixels at
  // density 2 give 1920), and last the size the Device already holds.
  if (o.display_w > 0) {
    device.display_w = o.display_w;
    device.display_h = o.display_h;
    gfx.set_display_size(device.display_w, device.display_h);
  } else if (device.platform != Platform::Desktop) {
    device.display_w = 1080;
    device.display_h = 1920;
    gfx.set_display_size(device.display_w, device.display_h);
  } else if (!gfx.headless()) {
    // The game lays out in pixels of an ordinary screen; the window's requests are scaled up by the density.
    device.display_w = int(gfx.display_width() / density);
    device.display_h = int(gfx.display_height() / density);
  } else {
    gfx.set_display_size(device.display_w, device.display_h);
  }
  // Megabytes to bytes: 64 becomes 67108864. The cast comes before the shift because 2048 << 20
  // would overflow an int.
  if (o.render_budget_mb > 0) gfx.set_render_budget(size_t(o.render_budget_mb) << 20);
  // Worked out once the size is final: 1080 x 1920 gives 1, and a square display counts as
  // portrait too.
  device.orientation = device.display_w > device.display_h ? 0 : 1;

  audio.init(o.headless);
  http.set_timeout(o.http_timeout);
  http.set_offline(o.offline);
  // Seeded before the world exists, so numbers drawn during its setup already come from the fixed
  // sequence.
  if (o.has_seed) random.fix_seed(o.seed);

  // These are pointers to this Runtime's own members, so the object must stay where it is for as
  // long as the world lives.
  Services s{&gfx, &audio, &http, &log, &keyboard, &random, &device, &platform};
  world_ = std::make_unique<World>(s);
  world_->storage = storage;
  world_->options = &opts_;
  world_->http_wait = o.http_wait;
  platform.attach(*world_);
  // The setup hook runs after storage, options and platform are in place, so it can use all three.
  if (hooks_.setup) hooks_.setup(*world_, opts_);
  world_->on_restart = hooks_.restart;
  ok_ = true;
}

Runtime::~Runtime() {
  world_.reset();  // instances go before the services they use
  // Closed after the world is gone, so instances being destroyed can still write to the log.
  log.close();
}

void Runtime::start() { world_->start(0); }

void Runtime::save_window() {
  if (window_file_.empty()) return;
  if (!save_window_memory(window_file_, gfx.window_memory())) log.line("Could not keep the window's size.");
}

void Runtime::frame(const std::vector<InputEvent>& input, bool draw) { world_->frame(input, draw); }

void Runtime::run(int frames, bool draw) {
  for (int i = 0; i < frames && !world_->ending(); ++i) world_->frame({}, draw);
}

// Press and release go into two successive frames at the same point, so the game sees the finger
// held for a frame. key() differs: it sends down and up within one frame.
void Runtime::tap(double x, double y, bool draw) {
  InputEvent e;
  e.type = InputType::Press;
  e.x = x;
  e.y = y;
  world_->frame({e}, draw);
  e.type = InputType::Release;
  world_->frame({e}, draw);
}

void Runtime::key(Key k, bool draw) {
  InputEvent d, u;
  d.type = InputType::KeyDown;
  d.key = k;
  u.type = InputType::KeyUp;
  u.key = k;
  world_->frame({d, u}, draw);
}

// Returns 2 for a script that cannot be read or has errors, 1 when the runtime does not start, and
// 0 otherwise. Each pass of the loop gathers script and window input, advances the world by one
// frame, carries out the script's captures, then waits for the next tick.
int run(const Options& o, const GameHooks& hooks) {
  std::signal(SIGXFSZ, SIG_IGN);  // a full disk must fail a write, not kill the game
  // Writing to a closed connection then fails with an error the caller can handle, where the
  // default action would end the process.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGCHLD, SIG_IGN);  // the address opener's children reap themselves
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);

  // A script is read whole before anything starts: a line it cannot carry out would make the run prove nothing.
  std::vector<ScriptLine> script;
  if (!o.script.empty()) {
    std::string text;
    if (!read_file(o.script, text)) {
      std::fprintf(stderr, "%s: cannot be read\n", o.script.c_str());
      return 2;
    }
    std::vector<ScriptError> errors;
    script = parse_script(text, &errors);
    for (ScriptError& e : check_script(script)) errors.push_back(std::move(e));
    // Parse errors and check errors are merged into line order; the stable sort keeps a line's
    // parse error ahead of its check error.
    std::stable_sort(errors.begin(), errors.end(), [](const auto& a, const auto& b) { return a.line_no < b.line_no; });
    for (const ScriptError& e : errors) std::fprintf(stderr, "%s:%d: %s\n", o.script.c_str(), e.line_no, e.reason.c_str());
    if (!errors.empty()) return 2;
  }

  Runtime rt(o, hooks);
  if (!rt.ok()) return 1;
  World& world = rt.world();
  Log& log = rt.log;
  Gfx& gfx = rt.gfx;
  Device& device = rt.device;
  Http& http = rt.http;
  Keyboard& keyboard = rt.keyboard;
  size_t next_line = 0;
  std::vector<InputEvent> input, later;

  std::unique_ptr<WindowEvents> events;
  if (!gfx.headless()) events = std::make_unique<WindowEvents>(gfx, device, world);

  rt.start();

  const auto frame_dt = std::chrono::microseconds(1000000 / 60);
  auto next_tick = std::chrono::steady_clock::now();
  bool quit = false;
  // SDL may start with text input already on, so it is turned off here to agree with
  // text_input_on, which tracks the state from now on.
  if (!gfx.headless()) SDL_StopTextInput();
  bool text_input_on = false;

  while (!quit && !world.ending() && !g_stop) {
    const long long f = world.frame_number() + 1;
    // Events put off by the last pass open this frame's input: a tap on frame 10 presses in frame
    // 10 and releases in frame 11.
    input.swap(later);
    later.clear();
    // With draw_every at 3, frames 3, 6 and 9 are drawn; 0 and 1 draw each frame.
    bool must_draw = o.draw_every <= 1 || f % o.draw_every == 0;
    std::vector<const ScriptLine*> after;

    // Reading stops at the first line for a later frame, so lines must be in frame order: with
    // frames 5, 20, 10 the last is reached only at frame 20 and dropped.
    while (next_line < script.size() && script[next_line].frame <= f) {
      const ScriptLine& l = script[next_line++];
      if (l.frame < f) continue;  // a line for a frame already gone (out of order) is skipped
      double x = 0, y = 0;
      InputEvent e;
      if (l.verb == "press" || l.verb == "move" || l.verb == "release" || l.verb == "tap") {
        // Resolved before this frame runs, so "@target" finds the instance where the previous
        // frame left it. A failure drops this line alone.
        if (!resolve_point(world, l.args, 0, x, y)) continue;
        e.x = x;
        e.y = y;
        e.type = l.verb == "move" ? InputType::Move : l.verb == "release" ? InputType::Release : InputType::Press;
        input.push_back(e);
        if (l.verb == "tap") {
          e.type = InputType::Release;
          later.push_back(e);
        }
      } else if (l.verb == "key" || l.verb == "keydown" || l.verb == "keyup") {
        if (l.args.empty()) continue;
        e.key = key_from_name(l.args[0]);
        // "key" passes both tests and sends down and up; "keydown" and "keyup" each send one half.
        if (l.verb != "keyup") {
          e.type = InputType::KeyDown;
          input.push_back(e);
        }
        if (l.verb != "keydown") {
          e.type = InputType::KeyUp;
          input.push_back(e);
        }
      } else if (l.verb == "wheel") {
        e.type = InputType::Wheel;
        e.steps = l.args.empty() ? 1 : int(parse_number(l.args[0]));
        input.push_back(e);
      } else if (l.verb == "text") {
        e.type = InputType::Text;
        e.text = l.args.empty() ? "" : l.args[0];
        input.push_back(e);
      } else if (l.verb == "rotate") {
        std::swap(device.display_w, device.display_h);
        gfx.set_display_size(device.display_w, device.display_h);
        if (!l.args.empty()) {
          device.orientation = int(parse_number(l.args[0]));
        } else {
          // Turned by a quarter: landscape (0) when now wider than tall, upright portrait (1) otherwise.
          device.orientation = device.display_w > device.display_h ? 0 : 1;
        }
      } else if (l.verb == "pad") {
        e.key = l.args.empty() ? Key::None : key_from_pad_button(l.args[0]);
        if (e.key == Key::None) {
          log.line("Script: unknown pad button " + (l.args.empty() ? std::string() : l.args[0]));
          continue;
        }
        e.type = InputType::KeyDown;
        input.push_back(e);
        e.type = InputType::KeyUp;
        input.push_back(e);
      } else if (l.verb == "focus") {
        // Losing the window's focus stops a round like going to the background, but canvases stay.
        device.paused = !l.args.empty() && l.args[0] == "off";
      } else if (l.verb == "background") {
        device.paused = !l.args.empty() && l.args[0] == "on";
        // Canvases are lost on going into the background, not on coming back.
        if (device.paused) gfx.lose_canvases();
      } else if (l.verb == "network") {
        device.network = !(!l.args.empty() && l.args[0] == "off");
        http.set_offline(!device.network);
      } else if (l.verb == "resize") {
        // As the player drags the window's edge; the window system reports the new size as an event.
        if (l.args.size() >= 2) gfx.resize_window(int(parse_number(l.args[0])), int(parse_number(l.args[1])));
      } else if (l.verb == "screenshot" || l.verb == "window_screenshot" || l.verb == "dump" || l.verb == "quit") {
        // A screenshot needs this frame's picture even where draw_every would skip it. All four
        // verbs wait in `after` until the world has advanced, so they capture the result of the
        // frame they name.
        if (l.verb == "screenshot") must_draw = true;
        after.push_back(&l);
      }
    }

    if (events && !events->poll(input)) quit = true;
    // Runs after the poll, so F11 works from the script as well as from the window.
    for (const InputEvent& e : input)
      if (e.type == InputType::KeyDown && e.key == Key::F11) gfx.set_fullscreen(!gfx.fullscreen());

    world.frame(input, must_draw);

    if (!gfx.headless() && keyboard.visible() != text_input_on) {
      text_input_on = keyboard.visible();
      if (text_input_on) SDL_StartTextInput(); else SDL_StopTextInput();
    }

    for (const ScriptLine* l : after) {
      if (l->verb == "screenshot") {
        std::string file = l->args.empty() ? "screenshot.png" : l->args[0];
        if (!gfx.save_screen(file, 0, 0, gfx.view_width(), gfx.view_height())) log.line("Script: screenshot failed " + file);
      } else if (l->verb == "window_screenshot") {
        std::string file = l->args.empty() ? "window.png" : l->args[0];
        if (!gfx.save_window(file)) log.line("Script: window screenshot failed " + file);
      } else if (l->verb == "dump") {
        std::string file = l->args.empty() ? "dump.json" : l->args[0];
        if (!atomic_write(file, dump_state(world, hooks).dump(1), &log)) log.line("Script: dump failed " + file);
      } else if (l->verb == "quit") {
        quit = true;
      }
    }
    // A negative limit means none. Tested after the captures, so those set for the last frame are
    // still written.
    if (o.frames >= 0 && world.frame_number() >= o.frames) break;

    if (!gfx.headless() || o.realtime) {
      // The tick moves by a fixed step, not from the time of waking, so small oversleeps do not
      // add up. The backlog is dropped beyond five frames, about 83 ms.
      next_tick += frame_dt;
      auto now = std::chrono::steady_clock::now();
      if (next_tick < now - 5 * frame_dt) next_tick = now;  // far behind: drop the backlog instead of racing
      if (next_tick > now) std::this_thread::sleep_for(next_tick - now);
    }
  }

  if (!o.dump_state.empty()) {
    if (!atomic_write(o.dump_state, dump_state(world, hooks).dump(1), &log)) log.line("Could not write the state dump.");
  }
  rt.save_window();
  log.line("Program ended.");
  return 0;
}

}  // namespace eng
