// The game's record: started by the game controller, fed by the world's input tap, ended when the game is gone.
#include "puzzle/game_record.h"

#include <memory>

#include "engine/platform/device.h"
#include "base/globals.h"
#include "base/menu_pages.h"
#include "puzzle/state.h"

namespace tx {

namespace {

bool over(eng::World& w) { return puzzle::state(w).lives < 0 && G(w).current_menu == double(kPageEndOfGame); }

GameRecord& record_of(eng::World& w) {
  puzzle::State& ps = puzzle::state(w);
  if (!ps.record) ps.record = std::make_shared<GameRecord>();
  return *ps.record;
}

void finish(eng::World& w, GameRecord& r) {
  const puzzle::State& ps = puzzle::state(w);
  r.recording = false;
  r.finished = true;
  r.frames = uint32_t(w.frame_number() - r.start_frame);
  r.game_over = over(w);
  r.score = ps.score;
  r.extra = ps.extra_data;
}

}  // namespace

void start_game_record(eng::World& w, uint64_t seed, int game_id) {
  const Globals& g = G(w);
  const puzzle::State& ps = puzzle::state(w);
  GameRecord& r = record_of(w);
  r = GameRecord{};
  r.recording = true;
  r.seed = seed;
  r.game_id = game_id;
  r.start_frame = w.frame_number() + 1;
  r.mode = ps.game_mode;
  r.target = ps.value_to_reach;
  r.games_played = g.games_played;
  const eng::Device& d = w.device();
  r.platform = d.platform;
  r.display_w = d.display_w;
  r.display_h = d.display_h;
  r.device_class = d.device_class;
  r.handheld = d.caps.handheld;
  r.view_w = w.view.w;
  r.view_h = w.view.h;
  r.was_paused = d.paused;
}

void record_frame(eng::World& w, std::vector<eng::InputEvent>& input) {
  puzzle::State& ps = puzzle::state(w);
  if (!ps.record || !ps.record->recording) return;
  GameRecord& r = *ps.record;
  // Over once the last life is gone and the end page asked for (the cross-fade to it runs only where it is drawn,
  // so its end is no part of the game), or once the controller is gone (the game was left).
  const eng::Instance* game = w.find(r.game_id);
  if (!game || !game->alive() || over(w)) {
    finish(w, r);
    return;
  }
  const uint32_t at = uint32_t(w.frame_number() - r.start_frame);
  if (w.device().paused != r.was_paused) {
    r.was_paused = w.device().paused;
    RecordedInput p;
    p.frame = at;
    p.pause = true;
    p.paused = r.was_paused;
    r.inputs.push_back(p);
  }
  for (eng::InputEvent& e : input) {
    if (e.type == eng::InputType::Text) continue;  // no text box in play; typing reaches nothing there
    RecordedInput ri;
    ri.frame = at;
    ri.type = e.type;
    switch (e.type) {
      case eng::InputType::Press:
      case eng::InputType::Move:
      case eng::InputType::Release:
        e.x = record_position(e.x);
        e.y = record_position(e.y);
        // A move with nothing held only places the pointer, and the next press places it again.
        if (e.type == eng::InputType::Move && !r.held) continue;
        if (e.type == eng::InputType::Press) r.held = true;
        if (e.type == eng::InputType::Release) r.held = false;
        ri.x = e.x;
        ri.y = e.y;
        break;
      case eng::InputType::KeyDown:
      case eng::InputType::KeyUp: ri.key = e.key; break;
      case eng::InputType::Wheel: ri.steps = e.steps; break;
      case eng::InputType::Text: break;
    }
    r.inputs.push_back(ri);
  }
}

const GameRecord& game_record(eng::World& w) { return record_of(w); }

bool game_over(eng::World& w) { return over(w); }

}  // namespace tx
