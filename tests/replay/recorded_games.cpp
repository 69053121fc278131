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

namespace tx_replay {

namespace {

template <class T>
T* first_live(eng::World& w) {
  return w.first<T>();
}

}  // namespace

PlayedGame play_game(const GamePlan& plan) {
  PlayedGame out;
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
  h.g().game_mode = plan.mode;
  h.g().value_to_reach = plan.target;
  h.g().games_played = plan.games_played;
  eng::World& w = h.w();
  std::mt19937_64 rng(plan.seed);
  constexpr long long kLimit = 4LL * 60 * 60 * 60;
  long long frame = 0, next_tap = 0, resume_at = -1, answer_at = -1;
  double last_round = 0, last_lives = -99;
  bool started = false;
  std::vector<eng::InputEvent> input;
  auto tap_at = [&](double x, double y) {
    eng::InputEvent e;
    e.type = eng::InputType::Press;
    e.x = x - w.view.x;
    e.y = y - w.view.y;
    input.push_back(e);
    // The release in the same frame: a press and its release are one tap.
    e.type = eng::InputType::Release;
    input.push_back(e);
  };
  for (long long i = 0; i < kLimit + 200; ++i) {
    input.clear();
    tx::game* c = tx::find_game(w);
    if (c) started = true;
    // The end page's fade runs only where it is drawn; the record ends as the page is asked for.
    if (started && tx::game_record(w).finished) break;
    if (c) {
      ++frame;
      if (c->game_round != last_round) {
        last_round = c->game_round;
        ++out.rounds;
      }
      if (last_lives != -99 && h.g().lives < last_lives) ++out.lives_lost;
      last_lives = h.g().lives;
      if (frame == plan.background_at) {
        h.rt->device.paused = true;
        resume_at = frame + 120;
      }
      if (frame == resume_at) h.rt->device.paused = false;
      if (frame == plan.pause_at) {
        if (auto* p = first_live<tx::gb_pause>(w)) tap_at(p->x, p->y);
        ++out.pauses;
      }
      if (frame >= next_tap && !h.rt->device.paused) {
        next_tap = frame + plan.pace + long(rng() % 7);
        double x = 0, y = 0;
        tx::confirm* dialog = first_live<tx::confirm>(w);
        if (dialog && answer_at < 0) answer_at = frame + 60;
        if (dialog && frame >= answer_at) {
          if (auto* no = static_cast<eng::Instance*>(w.find(dialog->but_no))) tap_at(no->x, no->y);
          answer_at = -1;
        } else if (dialog) {
        } else if (auto* b = first_live<tx::gb_start>(w)) {
          tap_at(b->x, b->y);
        } else if (auto* k = first_live<tx::gb_ok>(w)) {
          tap_at(k->x, k->y);
        } else if (frame < plan.play_until) {
          tx::powerup* used = nullptr;
          if (plan.power_ups)
            w.each<tx::powerup>([&](tx::powerup* p) {
              if (!used && p->quantity > 0) used = p;
            });
          if (used) {
            tap_at(used->x, used->y);
            ++out.power_ups_used;
          } else if (tx_soak::next_move(w, x, y)) {
            tap_at(x, y);
          }
        }
      }
    }
    h.rt->frame(input, false);
  }
  out.record = tx::game_record(w);
  out.replay = tx::replay_of(out.record);
  out.packed = replay::encode(out.replay);
  out.score = (long long)h.g().score;
  out.extra = (long long)std::floor(h.g().extra_data);
  out.table = int(tx::get_table_number(h.g().game_mode));
  return out;
}

}  // namespace tx_replay
