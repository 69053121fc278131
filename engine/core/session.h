// One run of the program as an object on the heap, stepped a frame at a time: the desktop's loop calls it in
// turn, a browser calls it from its own animation frames, which outlive main().
#pragma once
#include <memory>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/core/script_player.h"
#include "engine/storage/storage.h"

namespace eng {

class WindowEvents;
class Page;

class Session {
 public:
  // The script must have been read already; ok() says whether the program could start.
  Session(const Options& o, const GameHooks& hooks, std::vector<ScriptLine> script);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  bool ok() const { return rt_.ok(); }
  Runtime& runtime() { return rt_; }
  Page& page() { return *page_; }

  // Runs one frame; false once the run is over (the window closed, the script quit, the game ended, the frame
  // limit reached, a stop signal).
  bool frame();
  // The frames a paced loop runs unpaced (the headless driver's, unless it asked for real time).
  bool paced() const;
  // The state dump and the window's size kept; the exit status.
  int finish();

 private:
  // The first frame's writes (settings, counters) wait for no disk; they are synced once it is shown.
  DeferredSyncs first_frame_syncs_;
  Runtime rt_;
  ScriptPlayer player_;
  std::unique_ptr<WindowEvents> events_;
  std::unique_ptr<Page> page_;
  std::vector<InputEvent> input_;
  bool text_input_on_ = false;
  bool over_ = false;
};

// A stop signal arrived (SIGINT, SIGTERM).
bool stop_asked();

// Runs the session's frames until it is over, paced at the world's frame rate where it asks, and returns the exit
// status; in a browser it hands the session to the page's animation frames and returns at once.
int run_main_loop(std::unique_ptr<Session> s);

}  // namespace eng
