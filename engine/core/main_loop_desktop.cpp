// The desktop's loop: frames one after another, each given a sixtieth of a second of wall time.
#include <chrono>
#include <cmath>
#include <thread>

#include "engine/core/session.h"

namespace eng {

int run_main_loop(std::unique_ptr<Session> s) {
  const auto frame_dt = std::chrono::microseconds(std::lround(double(1000000 / 60) / s->runtime().options().speed));
  auto next_tick = std::chrono::steady_clock::now();
  while (s->frame()) {
    if (!s->paced()) continue;
    next_tick += frame_dt;
    auto now = std::chrono::steady_clock::now();
    if (next_tick < now - 5 * frame_dt) next_tick = now;  // far behind: drop the backlog instead of racing
    if (next_tick > now) std::this_thread::sleep_for(next_tick - now);
  }
  return s->finish();
}

}  // namespace eng
