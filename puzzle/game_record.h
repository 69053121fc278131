// The record of the game being played: what decides it (its seed, mode, target, the device it was fitted to) and
// every input that reached it, by frame, so that the service can play it again and see the same result.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/world.h"

namespace tx {

struct RecordedInput {
  uint32_t frame = 0;  // counted from the playing field's first frame
  eng::InputType type = eng::InputType::Press;
  double x = 0, y = 0;  // view coordinates, in half pixels as the game saw them
  eng::Key key = eng::Key::None;
  int steps = 0;
  bool pause = false;  // a change of the device's background or focus state: `paused` is the new one
  bool paused = false;
};

struct GameRecord {
  bool recording = false;
  bool finished = false;  // the game ended (at the end page or by leaving it)
  bool game_over = false; // ...on the end page, with a result to upload
  uint64_t seed = 0;
  int game_id = -1;
  long long start_frame = 0;
  uint32_t frames = 0;  // from the first frame to the one after which the game was gone
  double mode = 0, target = 0, games_played = 0;
  eng::Platform platform = eng::Platform::Desktop;
  int display_w = 0, display_h = 0, device_class = 0;
  bool handheld = false;  // a browser on a phone or tablet: the view was fitted as on one
  double view_w = 0, view_h = 0;
  double score = 0, extra = 0;  // what the game ended with
  std::vector<RecordedInput> inputs;
  bool held = false, was_paused = false;
};

// Starts a new record for the game controller `game_id` playing on `seed` (from the next frame on).
void start_game_record(eng::World& w, uint64_t seed, int game_id);
// The world's input tap: rounds the touches of a game in play to what the record keeps and records them.
void record_frame(eng::World& w, std::vector<eng::InputEvent>& input);
// The record of the last game, finished or not (never null).
const GameRecord& game_record(eng::World& w);
// The last life gone and the end page asked for: where a played game's record ends.
bool game_over(eng::World& w);

// Touches kept to the half view pixel: what the record stores, the game sees.
inline double record_position(double v) { return double(static_cast<long long>(v * 2 + (v < 0 ? -0.5 : 0.5))) / 2; }

}  // namespace tx
