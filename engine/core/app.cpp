// The program's shell: services set up from the options, the window's event loop or the headless driver.
#include "engine/core/app.h"
#include "engine/core/runtime.h"
#include "engine/core/session.h"

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "engine/audio/audio.h"
#include "engine/platform/device.h"
#include "engine/render/font_lookup.h"
#include "engine/render/gfx.h"
#include "engine/render/pixel_pool.h"
#include "engine/net/http.h"
#include "engine/platform/keyboard.h"
#include "engine/platform/locale.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/core/random.h"
#include "engine/render/render_libs.h"
#include "engine/core/script_player.h"
#include "engine/storage/storage.h"
#include "engine/core/world.h"

namespace eng {

namespace {

volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

}  // namespace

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
                 {"picture", {{"x", pic.x}, {"y", pic.y}, {"w", pic.w}, {"h", pic.h}}},
                 {"pixel_scale", w.gfx().pixel_scale()}};
  j["display"] = {{"w", w.device().display_w}, {"h", w.device().display_h}};
  nlohmann::json caps;
  dump_capabilities(w.device().caps, caps);
  j["device"] = {{"platform", platform_name(w.device().platform)},
                 {"capabilities", std::move(caps)},
                 {"page_origin", w.device().page_origin}};
  j["keyboard"] = {{"visible", w.keyboard().visible()}, {"field", w.keyboard().field()}};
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
  set_heap_policy();
  const std::string storage = open_log();
  describe_device();
  if (!open_window(storage)) return;
  set_display_and_density(storage);
  configure_services();
  wire_world(storage);
  ok_ = true;
}

// Pixel buffers come and go as the renderer's caches turn over. With glibc's sliding threshold a freed big buffer
// moves the threshold up, so later ones come from the heap, which then cannot shrink: memory would grow with play.
// A fixed threshold keeps every big buffer in its own mapping, given back when freed. Set as low as a line of
// text, so that rasters and text freed among long-lived small things leave no holes in the heap. A guest run
// shares its process (the service's), whose threads would all pay a mapping for every such buffer.
void Runtime::set_heap_policy() {
#ifdef __GLIBC__
  if (!opts_.guest) mallopt(M_MMAP_THRESHOLD, 16 * 1024);
#endif
  // Those mappings, each faulting in page by page as it is first drawn into, are kept and reused instead.
  if (!opts_.guest) install_pixel_pool();
}

// The storage folder first: the debug log lives in it and reports every later step.
std::string Runtime::open_log() {
  log.set_quiet(opts_.quiet || !opts_.verbose);
  std::string storage = storage_dir(opts_, hooks_.identity.folder);
  if (!opts_.guest) log.open(storage);
  return storage;
}

// What the options say of the device, before anything asks the device what it can do.
void Runtime::describe_device() {
  const Options& o = opts_;
  device.platform = o.os == "android" ? Platform::Android
                    : o.os == "ios"   ? Platform::Ios
                    : o.os == "web"   ? Platform::Web
                                      : Platform::Desktop;
  device.caps = capabilities_for(device.platform, o.handheld, false);
  device.language = o.lang.empty() ? language_from_env() : o.lang;
  device.network = !o.offline;
  device.device_class = o.device_class;
}

// A window when there is a display, else headless drawing; false only when neither starts.
bool Runtime::open_window(const std::string& storage) {
  const GameIdentity& id = hooks_.identity;
  if (opts_.headless) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
  // libX11 reads the keyboard's compose table (thousands of lines) at every start unless told of a folder for the
  // cache it keeps of it, which it reads in a fraction of the time. It keeps none for root. The programs the game
  // starts later keep their own setting.
  const bool compose_cache = !opts_.headless && ::geteuid() != 0 && !std::getenv("XCOMPOSECACHE");
  if (compose_cache) {
    const std::string dir = storage + "/compose-cache";
    ::mkdir(dir.c_str(), 0700);
    setenv("XCOMPOSECACHE", dir.c_str(), 1);
  }
  const bool window = gfx.init(opts_.headless, 640, 960, 640, 960, id.title, id.env_prefix);
  if (compose_cache) unsetenv("XCOMPOSECACHE");
  if (window) return true;
  log.line("Could not open the display; running headless.");
  if (gfx.init(true, 640, 960, 640, 960, id.title, id.env_prefix)) return true;
  log.line("Could not start the renderer.");
  return false;
}

// The game lays out for a display: the one asked for, a phone's 1080 x 1920 on a handheld, or the real one in
// pixels of an ordinary screen (the window's requests scaled up by the desktop's density).
void Runtime::set_display_and_density(const std::string& storage) {
  const Options& o = opts_;
  double density = 1;
  if (!gfx.headless()) {
    float dpi = 0;
    if (SDL_GetDisplayDPI(0, &dpi, nullptr, nullptr) != 0) dpi = 0;
    density = density_scale(std::getenv("GDK_SCALE"), gfx.xft_dpi(), dpi);
    window_file_ = storage + "/window.ini";
    const WindowMemory last = load_window_memory(window_file_);
    gfx.set_window_policy(density, last);
    if (last.fullscreen) gfx.set_fullscreen(true);
  }
  if (o.display_w > 0) {
    device.display_w = o.display_w;
    device.display_h = o.display_h;
    gfx.set_display_size(device.display_w, device.display_h);
  } else if (device.caps.handheld) {
    device.display_w = 1080;
    device.display_h = 1920;
    gfx.set_display_size(device.display_w, device.display_h);
  } else if (!gfx.headless()) {
    device.display_w = int(gfx.display_width() / density);
    device.display_h = int(gfx.display_height() / density);
  } else {
    gfx.set_display_size(device.display_w, device.display_h);
  }
  if (o.render_budget_mb > 0) gfx.set_render_budget(size_t(o.render_budget_mb) << 20);
  if (o.pixel_scale > 0) gfx.set_pixel_scale(o.pixel_scale);
  device.orientation = device.display_w > device.display_h ? 0 : 1;
}

// Sound, HTTP, sharing and the random stream set from the options and the game's identity.
void Runtime::configure_services() {
  const GameIdentity& id = hooks_.identity;
  audio.init(opts_.headless);
  http.set_timeout(opts_.http_timeout);
  http.set_offline(opts_.offline);
  http.set_user_agent(id.user_agent);
  platform.share().set_picture_prefix(id.picture_prefix);
  if (opts_.has_seed) random.fix_seed(opts_.seed);
}

// The world made over the services, then handed to the game to set up its kinds and first scene.
void Runtime::wire_world(const std::string& storage) {
  Services s{&gfx, &audio, &http, &log, &keyboard, &random, &device, &platform};
  world_ = std::make_unique<World>(s);
  world_->storage = storage;
  world_->options = &opts_;
  world_->http_wait = opts_.http_wait;
  platform.attach(*world_);
  if (hooks_.setup) hooks_.setup(*world_, opts_);
  world_->on_restart = hooks_.restart;
}

Runtime::~Runtime() {
  world_.reset();  // instances go before the services they use
  log.close();
}

void Runtime::start() { world_->start(0); }

void Runtime::after_first_frame() {
  if (!gfx.show_window_icon()) log.line("Could not read the window icon.");
  prepare_font_lookup();
  open_render_libs_early();
  http.open_library_early();
}

void Runtime::save_window() {
  if (window_file_.empty()) return;
  if (!save_window_memory(window_file_, gfx.window_memory())) log.line("Could not keep the window's size.");
}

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
  std::vector<InputEvent> input{d};
  // As a window's text input would while a field wants text.
  if (const char* t = key_typed_text(k); t && keyboard.wants_text()) {
    InputEvent e;
    e.type = InputType::Text;
    e.text = t;
    input.push_back(e);
  }
  input.push_back(u);
  world_->frame(input, draw);
}

bool stop_asked() { return g_stop != 0; }

int run(const Options& o, const GameHooks& hooks) {
  std::signal(SIGXFSZ, SIG_IGN);  // a full disk must fail a write, not kill the game
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGCHLD, SIG_IGN);  // the address opener's children reap themselves
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);

  // A script is read whole before anything starts: a line it cannot carry out would make the run prove nothing.
  std::vector<ScriptLine> script;
  if (!o.script.empty() && !read_script(o.script, script)) return 2;

  auto session = std::make_unique<Session>(o, hooks, std::move(script));
  if (!session->ok()) return 1;
  return run_main_loop(std::move(session));
}

}  // namespace eng
