// A run's frame, as the desktop loop and the browser's animation frames share it.
#include "engine/core/session.h"

#include <SDL.h>

#include "engine/platform/page.h"
#include "engine/platform/window_events.h"

namespace eng {

// Steps one run of the program: the constructor builds the runtime, the page and the window
// events, frame() runs one frame and finish() writes what should outlast the run. In a frame,
// input is gathered from the script, the window and the page in that order and handed to the
// world, after which the page and the script do their closing work. over_ records an end found
// midway, so the frame still completes. If the runtime did not start, page_ stays null, so ok()
// must hold before frame() or finish() is called.
Session::Session(const Options& o, const GameHooks& hooks, std::vector<ScriptLine> script)
    : rt_(o, hooks), player_(rt_, std::move(script)) {
  if (!rt_.ok()) return;
  Gfx& gfx = rt_.gfx;
  page_ = std::make_unique<Page>(rt_);
  if (!gfx.headless()) events_ = std::make_unique<WindowEvents>(gfx, rt_.device, rt_.world());
  if (events_ && page_->active()) events_->leave_pointer_and_size_to_page();
  rt_.start();
  if (!gfx.headless()) SDL_StopTextInput();
}

// Defined here because the unique_ptr members need the full WindowEvents and Page types, which the
// header only declares.
Session::~Session() = default;

bool Session::paced() const { return !rt_.gfx.headless() || rt_.options().realtime; }

bool Session::frame() {
  World& world = rt_.world();
  const Options& o = rt_.options();
  if (over_ || world.ending() || stop_asked()) return false;
  const long long f = world.frame_number() + 1;
  input_.clear();
  bool must_draw = o.draw_every <= 1 || f % o.draw_every == 0;

  if (player_.before_frame(f, input_)) must_draw = true;

  if (events_ && !events_->poll(input_)) over_ = true;
  page_->before_frame(input_);
  for (const InputEvent& e : input_)
    if (e.type == InputType::KeyDown && e.key == Key::F11) rt_.gfx.set_fullscreen(!rt_.gfx.fullscreen());

  world.frame(input_, must_draw);
  if (f == 1) {
    rt_.after_first_frame();
    if (events_) events_->open_pads();
    first_frame_syncs_.release();
  }

  // A page has its own text field for typing; SDL's text input would type every key a second time.
  if (!rt_.gfx.headless() && !page_->active() && rt_.keyboard.wants_text() != text_input_on_) {
    text_input_on_ = rt_.keyboard.wants_text();
    if (text_input_on_) SDL_StartTextInput(); else SDL_StopTextInput();
  }
  page_->after_frame();

  if (!player_.after_frame()) over_ = true;
  // A negative limit means none. The test follows the frame, so a limit of 0 still runs one.
  if (o.frames >= 0 && world.frame_number() >= o.frames) over_ = true;
  return !over_ && !world.ending() && !stop_asked();
}

int Session::finish() {
  const Options& o = rt_.options();
  if (!o.dump_state.empty()) {
    if (!atomic_write(o.dump_state, dump_state(rt_.world(), rt_.hooks()).dump(1), &rt_.log))
      rt_.log.line("Could not write the state dump.");
  }
  rt_.save_window();
  page_->keep_storage_now();
  rt_.log.line("Program ended.");
  return 0;
}

}  // namespace eng
