// The seeded player of the recorded games: it taps toward sums as the game's move search finds them, presses the
// round panels' buttons, and pauses, leaves for the background or uses power-ups when its plan says so.
#include "tests/replay/recorded_games.h"

#include <cmath>
#include <random>

#include "engine/platform/device.h"
#include "puzzle/game_controller.h"
#include "puzzle/powerups.h"
#include "puzzle/rounds.h"
#include "kit/widgets.h"
#include "scores/game_replay.h"
#include "scores/hiscores.h"
#include "tests/soak/random_player.h"
#include "tests/support/game_harness.h"
#include "puzzle/state.h"

namespace tx_replay {

// What one player keeps between calls of next(). frame counts only the calls that found a game, so
// every frame number in the plan is measured from the game's start. It is at least 1 when
// compared, so a -1 in the plan or in resume_at matches no frame.
struct PlanPlayer::State {
  GamePlan plan;
  eng::Runtime* rt = nullptr;
  std::mt19937_64 rng;
  long long frame = 0, next_tap = 0, resume_at = -1, answer_at = -1;
  // -99 stands for no reading yet, so the first look at the lives cannot count as a loss.
  double last_round = 0, last_lives = -99;
};

// The runtime is kept as a pointer and must outlive the player. Copies of a player share one
// State.
PlanPlayer::PlanPlayer(const GamePlan& plan, eng::Runtime& rt) : s_(std::make_shared<State>()) {
  s_->plan = plan;
  s_->rt = &rt;
  s_->rng.seed(plan.seed);
}

// Appends to input and leaves clearing it to the caller. Counting and the planned pauses come
// first, on their exact frames; after them at most one tap is made, and only when one is due.
void PlanPlayer::next(std::vector<eng::InputEvent>& input) {
  State& s = *s_;
  const GamePlan& plan = s.plan;
  eng::Runtime& rt = *s.rt;
  eng::World& w = rt.world();
  tx::puzzle::State& ps = tx::puzzle::state(w);
  tx::game* c = tx::find_game(w);
  if (!c) return;
  auto tap_at = [&](double x, double y) {
    eng::InputEvent e;
    e.type = eng::InputType::Press;
    // Instances stand in room coordinates and events are relative to the view: x 500 with the view
    // at 120 is sent as 380.
    e.x = x - w.view.x;
    e.y = y - w.view.y;
    input.push_back(e);
    // The release in the same frame: a press and its release are one tap.
    e.type = eng::InputType::Release;
    input.push_back(e);
  };
  ++s.frame;
  if (c->game_round != s.last_round) {
    s.last_round = c->game_round;
    ++stats.rounds;
  }
  if (s.last_lives != -99 && ps.lives < s.last_lives) ++stats.lives_lost;
  s.last_lives = ps.lives;
  if (s.frame == plan.background_at) {
    rt.device.paused = true;
    s.resume_at = s.frame + 120;
  }
  if (s.frame == s.resume_at) rt.device.paused = false;
  if (s.frame == plan.pause_at) {
    if (plan.pause_by_key) {
      eng::InputEvent k;
      k.type = eng::InputType::KeyDown;
      k.key = eng::Key::P;
      input.push_back(k);
      k.type = eng::InputType::KeyUp;
      input.push_back(k);
    } else if (auto* p = w.first<tx::gb_pause>()) {
      tap_at(p->x, p->y);
    }
    ++stats.pauses;
  }
  // next_tap stays as it is while paused, so an overdue tap comes on the first frame after the
  // resume.
  if (s.frame < s.next_tap || rt.device.paused) return;
  // With pace 18, a turn at frame 100 puts the next at 118 to 124.
  s.next_tap = s.frame + plan.pace + long(s.rng() % 7);
  double x = 0, y = 0;
  tx::confirm* dialog = w.first<tx::confirm>();
  // The wait is checked only on turns, so a dialog seen at frame 100 is answered on the first turn
  // from 160 on.
  if (dialog && s.answer_at < 0) s.answer_at = s.frame + 60;
  if (dialog) {
    if (s.frame < s.answer_at) return;
    if (eng::Instance* no = w.find(dialog->but_no)) tap_at(no->x, no->y);
    s.answer_at = -1;
  } else if (auto* b = w.first(tx::gb_start)) {
    tap_at(b->x, b->y);
  } else if (auto* k = w.first(tx::gb_ok)) {
    tap_at(k->x, k->y);
  } else if (s.frame < plan.play_until) {
    tx::powerup* used = nullptr;
    if (plan.power_ups)
      w.each<tx::powerup>([&](tx::powerup* p) {
        if (!used && p->quantity > 0) used = p;
      });
    if (used) {
      tap_at(used->x, used->y);
      ++stats.power_ups_used;
    } else if (tx_soak::next_move(w, x, y)) {
      tap_at(x, y);
    }
  }
}

PlayedGame play_game(const GamePlan& plan) {
  eng::Options o;
  o.scene = "rm_playground";
  o.os = plan.os;
  o.handheld = plan.handheld;
  o.display_w = plan.display_w > 0 ? plan.display_w : -1;
  o.display_h = plan.display_h > 0 ? plan.display_h : -1;
  o.has_seed = true;
  o.seed = plan.seed;
  tx_test::GameHarness h(o);
  h.start();
  h.puzzle().game_mode = plan.mode;
  h.puzzle().value_to_reach = plan.target;
  h.g().games_played = plan.games_played;
  if (plan.game_seed != 0) h.rt->random.force_game_seed(plan.game_seed);
  eng::World& w = h.w();
  PlanPlayer player(plan, *h.rt);
  // Four hours at 60 frames a second: 864000 frames.
  constexpr long long kLimit = 4LL * 60 * 60 * 60;
  bool started = false;
  std::vector<eng::InputEvent> input;
  for (long long i = 0; i < kLimit + 200; ++i) {
    input.clear();
    // Stays true once a game was seen, so a record already marked finished before then cannot end
    // the loop.
    if (tx::find_game(w)) started = true;
    // The end page's fade runs only where it is drawn; the record ends as the page is asked for.
    if (started && tx::game_record(w).finished) break;
    player.next(input);
    h.rt->frame(input, false);
  }
  // The player's own counts come first; the rest is filled in from the record and the harness.
  PlayedGame out = player.stats;
  out.record = tx::game_record(w);
  out.replay = tx::replay_of(out.record);
  out.packed = replay::encode(out.replay);
  out.score = (long long)h.puzzle().score;
  out.extra = (long long)std::floor(h.puzzle().extra_data);
  out.table = int(tx::get_table_number(h.puzzle().game_mode));
  return out;
}

}  // namespace tx_replay
