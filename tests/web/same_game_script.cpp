// Writes the headless driver's script of one whole game, played by looking at the board as a player would: the
// menu's play disc, every sum the board offers until two boards are cleared, then the clock left to run out twice,
// a name typed on the end page and back to the menu. The same seed replays it move for move in any build, so the
// desktop's and the browser's runs of the script can be compared.
//   tollix_same_game_script SEED OUT_FILE
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "base/globals.h"
#include "app/setup.h"
#include "puzzle/board.h"
#include "puzzle/game_controller.h"
#include "puzzle/hints.h"
#include "puzzle/rounds.h"
#include "puzzle/token.h"
#include "scores/end_page.h"
#include "screens/menu_play.h"
#include "puzzle/state.h"

namespace {

constexpr int kBoardsToClear = 2;
constexpr long long kMostFrames = 40000;

class Player {
 public:
  Player(eng::Runtime& rt, std::ofstream& out) : rt_(rt), w_(rt.world()), out_(out) {}

  // The frame's input, the same events the script's lines give the driver.
  std::vector<eng::InputEvent> input(long long f) {
    std::vector<eng::InputEvent> in = std::move(release_);
    release_.clear();
    if (f < wait_until_) return in;
    decide(f, in);
    return in;
  }
  bool done() const { return done_; }

 private:
  void tap(long long f, const eng::Instance* at, std::vector<eng::InputEvent>& in, long long then_wait = 6) {
    const double x = at->x - w_.view.x, y = at->y - w_.view.y;
    out_ << f << " tap " << x << ' ' << y << '\n';
    eng::InputEvent e;
    e.type = eng::InputType::Press;
    e.x = x;
    e.y = y;
    in.push_back(e);
    e.type = eng::InputType::Release;
    release_.push_back(e);
    wait_until_ = f + then_wait;
  }

  void decide(long long f, std::vector<eng::InputEvent>& in) {
    const std::string scene = w_.scene_name();
    tx::game* c = tx::find_game(w_);
    if (scene == "rm_menu" && !played_) {
      if (auto* disc = w_.first<tx::mb_play>(); disc && !disc->zooming() && f > 240) {
        played_ = true;
        tap(f, disc, in, 30);
      }
      return;
    }
    // A panel's button is made off the view and placed by its first update.
    if (auto* b = w_.first(tx::gb_start); b && b->x >= w_.view.x) return tap(f, b, in, 30);
    if (auto* b = w_.first(tx::gb_ok); b && b->x >= w_.view.x) return tap(f, b, in, 30);
    if (c && c->game_round != round_) {
      round_ = c->game_round;
      std::fprintf(stderr, "frame %lld: round %g\n", f, round_);
    }
    if (c && c->active == 1 && c->game_round <= kBoardsToClear) return play(f, c, in);
    if (scene == "rm_menu" && played_ && !named_) {
      if (auto* box = w_.first<tx::textbox_name>()) {
        named_ = true;
        tap(f, box, in, 20);
        return;
      }
    }
    if (named_ && !typed_ && f >= wait_until_) {
      typed_ = true;
      out_ << f << " text \"Ada Web\"\n";
      eng::InputEvent e;
      e.type = eng::InputType::Text;
      e.text = "Ada Web";
      in.push_back(e);
      wait_until_ = f + 20;
      return;
    }
    if (typed_ && !back_) {
      if (auto* b = w_.first<tx::mb_nexttomain>()) {
        back_ = true;
        tap(f, b, in, 400);
      }
      return;
    }
    if (back_) {
      out_ << f << " quit\n";
      done_ = true;
    }
  }

  // One sum a move: the combination the hint search would show, tapped token by token; the draw token when the
  // board offers none. Nothing is tapped while a token travels or grows.
  void play(long long f, tx::game* c, std::vector<eng::InputEvent>& in) {
    if (tx::token_moving(w_) == 1) return;
    tx::HintBoard b;
    b.target = tx::puzzle::state(w_).value_to_reach;
    w_.each<tx::token>([&](tx::token* t) {
      const double p = t->my_number;
      if (p >= 1 && p < tx::kPlaceCount && p == double(int(p)) && !b.tok[size_t(p)]) {
        b.tok[size_t(p)] = t;
        b.put(int(p), t->my_value);
      }
    });
    while (!plan_.empty()) {
      tx::token* t = b.tok[size_t(plan_.back())];
      plan_.pop_back();
      if (t && t->selected == 0) return tap(f, t, in, 4);
    }
    if (c->addition != 0) {  // a sum the plan did not finish: let go of it
      for (int p = 1; p < tx::kPlaceCount; ++p)
        if (b.tok[size_t(p)] && b.tok[size_t(p)]->selected == 1) return tap(f, b.tok[size_t(p)], in, 4);
      return;
    }
    if (tx::search_board(b) == 1) {
      for (int p = tx::kPlaceCount - 1; p >= 1; --p)
        if (b.bright[size_t(p)]) plan_.push_back(p);
      return;
    }
    if (tx::token* draw = b.tok[tx::kPlaceDraw]) tap(f, draw, in, 10);
  }

  eng::Runtime& rt_;
  eng::World& w_;
  std::ofstream& out_;
  std::vector<eng::InputEvent> release_;
  std::vector<int> plan_;  // places still to tap, the next one last
  long long wait_until_ = 0;
  double round_ = 0;
  bool played_ = false, named_ = false, typed_ = false, back_ = false, done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SEED OUT_FILE\n", argv[0]);
    return 2;
  }
  char dir_template[] = "/tmp/tollix-same-game-XXXXXX";
  if (!::mkdtemp(dir_template)) return 1;
  eng::Options o;
  o.headless = true;
  o.quiet = true;
  o.has_seed = true;
  o.seed = std::strtoull(argv[1], nullptr, 10);
  o.storage = dir_template;
  std::ofstream out(argv[2]);
  out << "# One whole game, written by tollix_same_game_script " << argv[1] << "\n";
  int status = 1;
  {
    eng::Runtime rt(o, tx::game_hooks());
    rt.start();
    Player player(rt, out);
    for (long long i = 0; i < kMostFrames && !player.done() && !rt.world().ending(); ++i)
      rt.frame(player.input(rt.world().frame_number() + 1), true);
    if (player.done()) status = 0;
    else std::fprintf(stderr, "the game did not reach the menu again within %lld frames\n", kMostFrames);
  }
  std::filesystem::remove_all(dir_template);
  return status;
}
