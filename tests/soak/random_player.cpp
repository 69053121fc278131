// The soak's random player: what it does each frame, how often, and where it taps.
#include "tests/soak/random_player.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/platform/device.h"
#include "engine/render/gfx.h"
#include "engine/net/http.h"
#include "puzzle/game_controller.h"
#include "puzzle/hints.h"
#include "puzzle/token.h"
#include "base/globals.h"
#include "puzzle/state.h"

namespace tx_soak {

namespace {

// Chances per frame of starting each action while no gesture is under way. About one action every 12 frames:
// fast for a person, slow enough that transitions, fades and glides finish and pages really get used.
constexpr double kMove = 0.03;  // while a round runs: a token that leads toward a sum, as a player would pick
constexpr double kTapInstance = 0.055;
constexpr double kTapAnywhere = 0.01;
constexpr double kDrag = 0.006;
constexpr double kKey = 0.007;
constexpr double kWheel = 0.002;
constexpr double kText = 0.002;
constexpr double kTurn = 0.0005;
constexpr double kBackground = 0.0002;
constexpr double kNetwork = 0.0003;

struct KeyWeight {
  eng::Key key;
  double weight;
};
// R restarts the program and Back leaves pages (or the game): common enough to be exercised, rare enough that
// the player gets somewhere between them.
constexpr KeyWeight kKeys[] = {
    {eng::Key::Back, 0.6},  {eng::Key::Escape, 0.3}, {eng::Key::Backspace, 1}, {eng::Key::Space, 0.8},
    {eng::Key::R, 0.1},     {eng::Key::F12, 0.1},    {eng::Key::Left, 1},      {eng::Key::Right, 1},
    {eng::Key::Up, 0.5},    {eng::Key::Down, 0.5},   {eng::Key::Enter, 1},     {eng::Key::Other, 1},
};

// Taps go mostly where something can be touched; tokens most, the exit button rarely (it ends the program).
double kind_weight(const eng::Instance& inst) {
  const char* k = inst.kind().name;
  if (std::strcmp(k, "token") == 0) return 4;
  if (std::strcmp(k, "mb_exit") == 0) return 0.05;
  if (std::strcmp(k, "mb_reset_hiscores") == 0) return 0.3;
  return 1;
}

const char* const kTexts[] = {"a", "Zo", "ANNA", " ", "x|y", "#1", "\\#", "\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC",
                              "0123456789012345678901234", "\x01", "name with blanks  "};

}  // namespace

std::string Coverage::summary() const {
  std::string s = "scenes:";
  for (const auto& n : scenes) s += " " + n;
  s += "; menu pages:";
  for (int p : menu_pages) s += " " + std::to_string(p);
  s += "; modes played:";
  for (int m : modes_played) s += " " + std::to_string(m);
  s += "; rounds " + std::to_string(rounds) + ", sums " + std::to_string(sums) + ", lives lost " +
       std::to_string(lives_lost) + ", games ended " + std::to_string(games_ended);
  s += "; taps " + std::to_string(taps) + ", drags " + std::to_string(drags) + ", keys " + std::to_string(keys) +
       ", texts " + std::to_string(texts) + ", wheels " + std::to_string(wheels) + ", turns " +
       std::to_string(turns) + ", backgrounds " + std::to_string(backgrounds) + ", network switches " +
       std::to_string(network_switches);
  return s;
}

RandomPlayer::RandomPlayer(eng::Runtime& rt, uint64_t seed) : rt_(rt), rng_(seed) {}

std::vector<eng::InputEvent> RandomPlayer::next_input() {
  eng::Device& dev = rt_.device;
  if (background_frames_ > 0 && --background_frames_ == 0) dev.paused = false;
  if (--mood_frames_ <= 0) {
    const double r = uniform(0, 1);
    mood_ = r < 0.6 ? Mood::ordinary : r < 0.9 ? Mood::idle : Mood::hurried;
    // An idle spell often outlasts a round's clock (7,200 frames), so rounds time out and games end.
    mood_frames_ = mood_ == Mood::idle ? whole(1000, 16000) : whole(300, 6000);
  }
  if (queued_.empty() && background_frames_ == 0 && mood_ != Mood::idle) start_action();
  if (queued_.empty()) return {};
  std::vector<eng::InputEvent> in = std::move(queued_.front());
  queued_.pop_front();
  return in;
}

void RandomPlayer::start_action() {
  const double r = uniform(0, 1) / (mood_ == Mood::hurried ? 3 : 1);
  double edge = 0;
  auto next = [&](double p) {
    edge += p;
    return r < edge;
  };
  double x = 0, y = 0;
  const eng::View& v = rt_.world().view;
  if (next(kMove)) {
    if (next_move(rt_.world(), x, y)) queue_tap(x, y);
  } else if (next(kTapInstance)) {
    if (!pick_instance(x, y)) {
      x = uniform(0, v.w);
      y = uniform(0, v.h);
    }
    queue_tap(x, y);
  } else if (next(kTapAnywhere)) {
    queue_tap(uniform(-10, v.w + 10), uniform(-10, v.h + 10));
  } else if (next(kDrag)) {
    if (!pick_instance(x, y)) {
      x = uniform(0, v.w);
      y = uniform(0, v.h);
    }
    queue_drag(x, y);
  } else if (next(kKey)) {
    press_key();
  } else if (next(kWheel)) {
    eng::InputEvent e;
    e.type = eng::InputType::Wheel;
    e.steps = whole(-3, 3);
    queued_.push_back({e});
    ++coverage.wheels;
  } else if (next(kText)) {
    type_text();
  } else if (next(kTurn)) {
    turn_device();
  } else if (next(kBackground)) {
    rt_.device.paused = true;
    rt_.gfx.lose_canvases();
    background_frames_ = whole(2, 300);
    ++coverage.backgrounds;
  } else if (next(kNetwork)) {
    rt_.device.network = !rt_.device.network;
    rt_.http.set_offline(!rt_.device.network);
    ++coverage.network_switches;
  }
}

bool RandomPlayer::pick_instance(double& x, double& y) {
  eng::World& w = rt_.world();
  const eng::View& v = w.view;
  candidates_.clear();
  weights_.clear();
  for (eng::Instance* inst : w.live()) {
    if (inst->sprite < 0 || !inst->visible) continue;
    const double vx = inst->x - v.x, vy = inst->y - v.y;
    if (vx < 0 || vy < 0 || vx > v.w || vy > v.h) continue;
    candidates_.push_back(inst);
    weights_.push_back(kind_weight(*inst));
  }
  if (candidates_.empty()) return false;
  std::discrete_distribution<size_t> pick(weights_.begin(), weights_.end());
  const eng::Instance* inst = candidates_[pick(rng_)];
  x = inst->x - v.x + uniform(-8, 8);
  y = inst->y - v.y + uniform(-8, 8);
  return true;
}

bool next_move(eng::World& w, double& x, double& y) {
  const tx::game* c = tx::find_game(w);
  if (!c || c->active != 1 || c->round_ended == 1 || tx::token_moving(w) != 0) return false;
  tx::HintBoard b;
  b.target = tx::puzzle::state(w).value_to_reach;
  w.each<tx::token>([&](tx::token* t) {
    const double p = t->my_number;
    if (p >= 1 && p < tx::kPlaceCount && p == double(int(p)) && !b.tok[size_t(p)]) {
      b.tok[size_t(p)] = t;
      b.put(int(p), t->my_value);
    }
  });
  const tx::token* target = nullptr;
  if (tx::search_board(b) == 1) {
    for (int p = 1; p < tx::kPlaceCount && !target; ++p)
      if (b.tok[size_t(p)] && b.tok[size_t(p)]->selected == 1 && !b.bright[size_t(p)]) target = b.tok[size_t(p)];
    for (int p = 1; p < tx::kPlaceCount && !target; ++p)
      if (b.tok[size_t(p)] && b.tok[size_t(p)]->selected != 1 && b.bright[size_t(p)]) target = b.tok[size_t(p)];
  } else {
    target = b.tok[tx::kPlaceDraw];
  }
  if (!target) return false;
  x = target->x - w.view.x;
  y = target->y - w.view.y;
  return true;
}

void RandomPlayer::queue_tap(double x, double y) {
  eng::InputEvent e;
  e.type = eng::InputType::Press;
  e.x = x;
  e.y = y;
  queued_.push_back({e});
  // Mostly a quick tap; now and then held long enough for press animations to run.
  const int hold = chance(0.8) ? 1 : whole(2, 40);
  for (int i = 1; i < hold; ++i) queued_.push_back({});
  e.type = eng::InputType::Release;
  queued_.push_back({e});
  ++coverage.taps;
}

// A press, a few frames of movement in one direction (scrolling, the mode wheel), and a release.
void RandomPlayer::queue_drag(double x, double y) {
  eng::InputEvent e;
  e.type = eng::InputType::Press;
  e.x = x;
  e.y = y;
  queued_.push_back({e});
  const int steps = whole(3, 30);
  const double dx = uniform(-40, 40), dy = uniform(-60, 60);
  e.type = eng::InputType::Move;
  for (int i = 0; i < steps; ++i) {
    e.x += dx;
    e.y += dy;
    queued_.push_back({e});
  }
  e.type = eng::InputType::Release;
  queued_.push_back({e});
  ++coverage.drags;
}

void RandomPlayer::press_key() {
  double total = 0;
  for (const auto& k : kKeys) total += k.weight;
  double r = uniform(0, total);
  eng::Key key = eng::Key::Other;
  for (const auto& k : kKeys) {
    if (r < k.weight) {
      key = k.key;
      break;
    }
    r -= k.weight;
  }
  eng::InputEvent d, u;
  d.type = eng::InputType::KeyDown;
  d.key = key;
  u.type = eng::InputType::KeyUp;
  u.key = key;
  std::vector<eng::InputEvent> frame{d};
  if (key == eng::Key::Other) {  // a letter: the key itself and the character it types
    eng::InputEvent t;
    t.type = eng::InputType::Text;
    t.text = std::string(1, char('a' + whole(0, 25)));
    frame.push_back(t);
  }
  // Held for a frame or released in the same one, as fast typing does.
  if (chance(0.5)) {
    frame.push_back(u);
    queued_.push_back(std::move(frame));
  } else {
    queued_.push_back(std::move(frame));
    queued_.push_back({u});
  }
  ++coverage.keys;
}

void RandomPlayer::type_text() {
  eng::InputEvent t;
  t.type = eng::InputType::Text;
  t.text = kTexts[whole(0, int(std::size(kTexts)) - 1)];
  queued_.push_back({t});
  ++coverage.texts;
}

// As the driver's rotate verb: the display's sides swap and the orientation value follows (3 is upside down).
// A desktop turns with the Space key instead, which the key presses cover.
void RandomPlayer::turn_device() {
  eng::Device& dev = rt_.device;
  if (dev.platform == eng::Platform::Desktop) {
    eng::InputEvent d, u;
    d.type = eng::InputType::KeyDown;
    d.key = eng::Key::Space;
    u.type = eng::InputType::KeyUp;
    u.key = eng::Key::Space;
    queued_.push_back({d, u});
  } else {
    std::swap(dev.display_w, dev.display_h);
    rt_.gfx.set_display_size(dev.display_w, dev.display_h);
    const bool landscape = dev.display_w > dev.display_h;
    dev.orientation = landscape ? (chance(0.5) ? 0 : 2) : (chance(0.8) ? 1 : 3);
  }
  ++coverage.turns;
}

void RandomPlayer::settle_device() {
  rt_.device.paused = false;
  background_frames_ = 0;
  rt_.device.network = true;
  rt_.http.set_offline(false);
  queued_.clear();
}

void RandomPlayer::observe() {
  eng::World& w = rt_.world();
  const tx::Globals& g = tx::G(w);
  const tx::puzzle::State& ps = tx::puzzle::state(w);
  const std::string& scene = w.scene_name();
  coverage.scenes.insert(scene);
  const bool menu_scene = scene == "rm_menu" || scene == "rm_menu2";
  if (menu_scene) coverage.menu_pages.insert(int(g.current_menu));
  const bool end_page = menu_scene && g.current_menu == 5;
  if (end_page && !was_on_end_page_) ++coverage.games_ended;
  was_on_end_page_ = end_page;
  if (const tx::game* c = tx::find_game(w)) {
    if (c->active == 1 && c->round_ended != 1) {
      coverage.modes_played.insert(int(ps.game_mode));
      if (ps.score > last_score_) ++coverage.sums;
    }
    if (ps.lives < last_lives_) ++coverage.lives_lost;
    if (c->game_round > last_round_) ++coverage.rounds;
    last_round_ = c->game_round;
  } else {
    last_round_ = 0;
  }
  last_score_ = ps.score;
  last_lives_ = ps.lives;
}

}  // namespace tx_soak
