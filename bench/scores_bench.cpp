// Score page figures: one frame (update and draw, headless, 640 x 960) while the online list is dragged.
#include "bench_harness.h"
#include "scores/leaderboard.h"
#include "scores/scorelist.h"
#include "scores/scroll.h"
#include "base/globals.h"
#include "screens/menu.h"
#include "scores/state.h"
#include "puzzle/state.h"

namespace {

// The score page showing the online list of 100 rows, mid-list.
std::unique_ptr<eng::Runtime> score_page() {
  eng::Options o;
  o.offline = true;
  auto rt = bench_support::make_runtime("rm_menu", o);
  rt->run(30);
  eng::World& w = rt->world();
  tx::Globals& g = tx::G(w);
  tx::puzzle::State& ps = tx::puzzle::state(w);
  tx::scores::State& ss = tx::scores::state(w);
  std::string body;
  for (int i = 0; i < 100; ++i)
    body += "|Player number " + std::to_string(i) + "|" + std::to_string(99000 - 17 * i) + "|" + std::to_string(i);
  for (int t = 0; t < 3; ++t) tx::parse_global_highscores(w, body, "|", t);
  ss.connected = 1;
  ps.game_mode = 0;
  g.current_menu = 2;
  tx::activate_menu(w, 2);
  rt->run(5);
  tx::scorelist* sl = w.first<tx::scorelist>();
  sl->list = 1;
  sl->prev_offset = -1;
  rt->run(5);
  if (tx::scroll* a = sl->area()) a->y_offset = 1000;  // mid-list: the sweep never meets an end
  rt->run(5);
  return rt;
}

// Dragged up and down by a finger that never stops, so every frame redraws the rows.
void BM_ScorePageScrolling(benchmark::State& state) {
  auto rt = score_page();
  eng::World& w = rt->world();
  tx::scorelist* sl = w.first<tx::scorelist>();

  // Swipe after swipe through the list, down to its end and back: 8 px a frame over 340 px, lift, press again.
  tx::scroll* area = sl->area();
  eng::InputEvent e;
  double dir = -8;
  bool down = false;
  const auto step = [&] {
    if (!down) {
      e.type = eng::InputType::Press;
      e.y = dir < 0 ? 640 : 300;
      down = true;
    } else if ((dir < 0 && e.y <= 300) || (dir > 0 && e.y >= 640)) {
      e.type = eng::InputType::Release;
      down = false;
      if (area && (area->y_offset >= area->max_y_scroll - 400 || area->y_offset <= 400)) {
        dir = area->y_offset > area->max_y_scroll / 2 ? 8 : -8;
      }
    } else {
      e.type = eng::InputType::Move;
      e.y += dir;
    }
    e.x = 320;
    rt->frame({e}, true);
  };
  for (int i = 0; i < 400; ++i) step();  // warm-up: every row's texts are cached before timing
  const double before = sl->redraws();
  bench_support::time_frames(state, step);
  state.counters["redraws_per_frame"] = (sl->redraws() - before) / double(state.iterations());
  state.counters["offset"] = sl->area() ? sl->area()->y_offset : -1;
}
BENCHMARK(BM_ScorePageScrolling)->Iterations(600)->Unit(benchmark::kMicrosecond);

// The same page at rest: the rows stay in their canvas, for comparison.
void BM_ScorePageAtRest(benchmark::State& state) {
  auto rt = score_page();
  tx::scorelist* sl = rt->world().first<tx::scorelist>();
  const double before = sl->redraws();
  bench_support::time_frames(state, [&] { rt->frame({}, true); });
  state.counters["redraws_per_frame"] = (sl->redraws() - before) / double(state.iterations());
}
BENCHMARK(BM_ScorePageAtRest)->Iterations(600)->Unit(benchmark::kMicrosecond);

}  // namespace
