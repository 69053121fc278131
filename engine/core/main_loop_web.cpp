// The browser's loop: the page's animation frames call in, and the frame clock says how many game frames each
// one runs, so the game keeps 60 a second on any display. Headless (under node) frames run as fast as they can,
// in slices that let the event loop turn between them.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <memory>

#include "engine/core/frame_clock.h"
#include "engine/core/session.h"
#include "engine/render/gfx.h"

namespace eng {

namespace {

constexpr int kKeptTimes = 4096;  // the last frames' times, for the page's benchmarks

struct Loop {
  std::unique_ptr<Session> session;
  FrameClock clock;
  bool unpaced = false;
  bool first_shown = false;
  float times[kKeptTimes] = {};
  long long timed = 0;
};

Loop* g_loop = nullptr;

void end(Loop* l) {
  emscripten_cancel_main_loop();
  const bool headless = l->session->runtime().gfx.headless();
  const int code = l->session->finish();
  l->session.reset();
  if (headless) emscripten_force_exit(code);  // a run under node ends its process as the desktop's does
}

// One game frame, timed; false once the run is over.
bool step(Loop* l) {
  const double t0 = emscripten_get_now();
  const bool more = l->session->frame();
  l->times[l->timed++ % kKeptTimes] = float(emscripten_get_now() - t0);
  if (!l->first_shown) {
    l->first_shown = true;
    EM_ASM({
      if (typeof Module.tollixPage === 'object' && Module.tollixPage.firstFrame) Module.tollixPage.firstFrame();
    });
  }
  return more;
}

void beat(void* arg) {
  Loop* l = static_cast<Loop*>(arg);
  if (!l->session) return;
  if (l->unpaced) {
    const double until = emscripten_get_now() + 10;
    do {
      if (!step(l)) return end(l);
    } while (emscripten_get_now() < until);
    return;
  }
  const int n = l->clock.frames_due(emscripten_get_now());
  for (int i = 0; i < n; ++i)
    if (!step(l)) return end(l);
}

}  // namespace

int run_main_loop(std::unique_ptr<Session> s) {
  auto* l = new Loop;  // lives as long as the page: the animation frames outlast main()
  l->unpaced = !s->paced();
  l->clock = FrameClock(60 * s->runtime().options().speed, 4);
  l->session = std::move(s);
  g_loop = l;
  // 0: the browser's animation frames (the display's own rate); unpaced runs ask for timer turns instead.
  emscripten_set_main_loop_arg(beat, l, l->unpaced ? 1000 : 0, 1);
  return 0;
}

}  // namespace eng

// The last frames' times in milliseconds, newest last, for the page's benchmarks; returns how many were copied.
extern "C" EMSCRIPTEN_KEEPALIVE int tollix_frame_times(float* out, int most) {
  const eng::Loop* l = eng::g_loop;
  if (!l) return 0;
  const int n = int(std::min<long long>({l->timed, eng::kKeptTimes, most}));
  for (int i = 0; i < n; ++i) out[i] = l->times[(l->timed - n + i) % eng::kKeptTimes];
  return n;
}
