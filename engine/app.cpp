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
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/random.h"
#include "engine/script_player.h"
#include "engine/storage.h"
#include "engine/world.h"

namespace eng {

namespace {

Key key_from_sdl(SDL_Keycode k) {
  switch (k) {
    case SDLK_AC_BACK: return Key::Back;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_SPACE: return Key::Space;
    case SDLK_r: return Key::R;
    case SDLK_F12: return Key::F12;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    default: return Key::Other;
  }
}

// The window's pending events as the frame's input; minimising and restoring it pause and resume the game. False
// when the window was closed.
bool take_window_events(const World& world, const Gfx& gfx, Device& device, std::vector<InputEvent>& input) {
  bool open = true;
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    InputEvent e;
    double sx = world.view.w / std::max(1, gfx.window_width());
    double sy = world.view.h / std::max(1, gfx.window_height());
    switch (ev.type) {
      case SDL_QUIT: open = false; break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (ev.button.button != SDL_BUTTON_LEFT) break;
        e.type = ev.type == SDL_MOUSEBUTTONDOWN ? InputType::Press : InputType::Release;
        e.x = ev.button.x * sx;
        e.y = ev.button.y * sy;
        input.push_back(e);
        break;
      case SDL_MOUSEMOTION:
        e.type = InputType::Move;
        e.x = ev.motion.x * sx;
        e.y = ev.motion.y * sy;
        input.push_back(e);
        break;
      case SDL_MOUSEWHEEL:
        e.type = InputType::Wheel;
        e.steps = -ev.wheel.y;
        if (e.steps) input.push_back(e);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (ev.key.repeat && ev.key.keysym.sym != SDLK_BACKSPACE) break;
        e.type = ev.type == SDL_KEYDOWN ? InputType::KeyDown : InputType::KeyUp;
        e.key = key_from_sdl(ev.key.keysym.sym);
        input.push_back(e);
        break;
      case SDL_TEXTINPUT:
        e.type = InputType::Text;
        e.text = ev.text.text;
        input.push_back(e);
        break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_MINIMIZED) device.paused = true;
        if (ev.window.event == SDL_WINDOWEVENT_RESTORED) device.paused = false;
        break;
      default: break;
    }
  }
  return open;
}

std::string language_from_env() {
  const char* l = std::getenv("LANG");
  std::string s = l ? l : "";
  if (s.size() < 2 || s == "C" || s.rfind("POSIX", 0) == 0) return "en";
  return s.substr(0, 2);
}

volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

}  // namespace

nlohmann::json dump_state(World& w, const GameHooks& hooks) {
  nlohmann::json j;
  j["frame"] = w.frame_number();
  j["scene"] = w.scene_name();
  j["view"] = {{"x", w.view.x}, {"y", w.view.y}, {"w", w.view.w}, {"h", w.view.h}};
  j["window"] = {{"w", w.gfx().window_width()}, {"h", w.gfx().window_height()}};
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
  w.platform().dump(j["platform"]);
  return j;
}

Runtime::Runtime(const Options& o, const GameHooks& hooks) : opts_(o), hooks_(hooks) {
#ifdef __GLIBC__
  // Pixel buffers come and go as the renderer's caches turn over. With glibc's sliding threshold a freed big
  // buffer moves the threshold up, so later ones come from the heap, which then cannot shrink: memory would grow
  // with play. A fixed threshold keeps every big buffer in its own mapping, given back when freed.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  log.set_quiet(o.quiet);
  const GameIdentity& id = hooks.identity;
  std::string storage = storage_dir(o, id.folder);
  log.open(storage);

  device.platform = o.os == "android" ? Platform::Android : o.os == "ios" ? Platform::Ios : Platform::Desktop;
  device.language = o.lang.empty() ? language_from_env() : o.lang;
  device.network = !o.offline;
  device.device_class = o.device_class;

  if (o.headless) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
  if (!gfx.init(o.headless, 640, 960, 640, 960, id.title)) {
    log.line("Could not open the display; running headless.");
    if (!gfx.init(true, 640, 960, 640, 960, id.title)) {
      log.line("Could not start the renderer.");
      return;
    }
  }
  if (o.display_w > 0) {
    device.display_w = o.display_w;
    device.display_h = o.display_h;
  } else if (device.platform != Platform::Desktop) {
    device.display_w = 1080;
    device.display_h = 1920;
  } else if (!gfx.headless()) {
    device.display_w = gfx.display_width();
    device.display_h = gfx.display_height();
  }
  gfx.set_display_size(device.display_w, device.display_h);
  if (o.render_budget_mb > 0) gfx.set_render_budget(size_t(o.render_budget_mb) << 20);
  device.orientation = device.display_w > device.display_h ? 0 : 1;

  audio.init(o.headless);
  http.set_timeout(o.http_timeout);
  http.set_offline(o.offline);
  http.set_user_agent(id.user_agent);
  platform.share().set_picture_prefix(id.picture_prefix);
  if (o.has_seed) random.fix_seed(o.seed);

  Services s{&gfx, &audio, &http, &log, &keyboard, &random, &device, &platform};
  world_ = std::make_unique<World>(s);
  world_->storage = storage;
  world_->options = &opts_;
  world_->http_wait = o.http_wait;
  platform.attach(*world_);
  if (hooks_.setup) hooks_.setup(*world_, opts_);
  world_->on_restart = hooks_.restart;
  ok_ = true;
}

Runtime::~Runtime() {
  world_.reset();  // instances go before the services they use
  log.close();
}

void Runtime::start() { world_->start(0); }

void Runtime::frame(const std::vector<InputEvent>& input, bool draw) { world_->frame(input, draw); }

void Runtime::run(int frames, bool draw) {
  for (int i = 0; i < frames && !world_->ending(); ++i) world_->frame({}, draw);
}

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

int run(const Options& o, const GameHooks& hooks) {
  std::signal(SIGXFSZ, SIG_IGN);  // a full disk must fail a write, not kill the game
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGCHLD, SIG_IGN);  // the address opener's children reap themselves
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);

  // A script is read whole before anything starts: a line it cannot carry out would make the run prove nothing.
  std::vector<ScriptLine> script;
  if (!o.script.empty() && !read_script(o.script, script)) return 2;

  Runtime rt(o, hooks);
  if (!rt.ok()) return 1;
  World& world = rt.world();
  Log& log = rt.log;
  Gfx& gfx = rt.gfx;
  Device& device = rt.device;
  Keyboard& keyboard = rt.keyboard;
  ScriptPlayer player(rt, std::move(script));
  std::vector<InputEvent> input;

  rt.start();

  const auto frame_dt = std::chrono::microseconds(1000000 / 60);
  auto next_tick = std::chrono::steady_clock::now();
  bool quit = false;
  if (!gfx.headless()) SDL_StopTextInput();
  bool text_input_on = false;

  while (!quit && !world.ending() && !g_stop) {
    const long long f = world.frame_number() + 1;
    input.clear();
    bool must_draw = o.draw_every <= 1 || f % o.draw_every == 0;

    if (player.before_frame(f, input)) must_draw = true;

    if (!gfx.headless() && !take_window_events(world, gfx, device, input)) quit = true;

    world.frame(input, must_draw);

    if (!gfx.headless() && keyboard.visible() != text_input_on) {
      text_input_on = keyboard.visible();
      if (text_input_on) SDL_StartTextInput(); else SDL_StopTextInput();
    }

    if (!player.after_frame()) quit = true;
    if (o.frames >= 0 && world.frame_number() >= o.frames) break;

    if (!gfx.headless() || o.realtime) {
      next_tick += frame_dt;
      auto now = std::chrono::steady_clock::now();
      if (next_tick < now - 5 * frame_dt) next_tick = now;  // far behind: drop the backlog instead of racing
      if (next_tick > now) std::this_thread::sleep_for(next_tick - now);
    }
  }

  if (!o.dump_state.empty()) {
    if (!atomic_write(o.dump_state, dump_state(world, hooks).dump(1), &log)) log.line("Could not write the state dump.");
  }
  log.line("Program ended.");
  return 0;
}

}  // namespace eng
