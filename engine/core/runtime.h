// The program's services and world set up from the options, steppable frame by frame (the driver and tests use it).
#pragma once
#include <memory>
#include <vector>

#include "engine/core/app.h"
#include "engine/audio/audio.h"
#include "engine/platform/device.h"
#include "engine/render/gfx.h"
#include "engine/net/http.h"
#include "engine/platform/keyboard.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/core/random.h"
#include "engine/core/world.h"

namespace eng {

class Runtime {
 public:
  Runtime(const Options& o, const GameHooks& hooks);
  ~Runtime();
  bool ok() const { return ok_; }
  World& world() { return *world_; }
  const Options& options() const { return opts_; }
  const GameHooks& hooks() const { return hooks_; }

  void start();  // enters the first scene
  // What the first frame does not need, once it is shown: the window's icon read, and fontconfig's font list and
  // the image, text and network libraries read on threads of their own (each where first needed otherwise).
  void after_first_frame();
  void frame(const std::vector<InputEvent>& input = {}, bool draw = true);
  void run(int frames, bool draw = true);
  // Conveniences for tests: a tap is a press in this frame and a release in the next.
  void tap(double x, double y, bool draw = true);
  void key(Key k, bool draw = true);  // pressed and released in one frame
  nlohmann::json dump() { return dump_state(*world_, hooks_); }
  // Keeps the window's size and full-screen state for the next run (windowed runs only).
  void save_window();

  Options opts_;
  GameHooks hooks_;
  Log log;
  Device device;
  Gfx gfx;
  Audio audio;
  Http http;
  Random random;
  Keyboard keyboard;
  PlatformServices platform;

 private:
  // The constructor's steps, in their order.
  void set_heap_policy();
  std::string open_log();
  void describe_device();
  bool open_window(const std::string& storage);
  void set_display_and_density(const std::string& storage);
  void configure_services();
  void wire_world(const std::string& storage);

  std::unique_ptr<World> world_;
  std::string window_file_;
  bool ok_ = false;
};

}  // namespace eng
