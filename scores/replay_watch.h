// A stored result's recorded game played back on the screen ("--replay ID"; a browser page's #replay=ID): fetched
// from the service, started as it was played (seed, mode, target value, view), fed its recorded inputs frame by
// frame in real time with each one shown where it lands, and nothing of it kept, counted or sent.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/globals.h"
#include "protocol/replay.h"
#include "scores/replay_feed.h"

namespace tx {

inline constexpr const char* kReplayOption = "replay";            // the stored result's id
inline constexpr const char* kReplayNameOption = "replay-name";   // who played it, as the tables name them

class replay_watch : public Obj {
  ENG_KIND(replay_watch, Obj)
 public:
  enum Phase : int { kLoading, kReady, kStarting, kPlaying, kEnded, kFailed };
  double phase = kLoading;
  std::string id, name;
  int request = -1;
  std::string failure;       // why it cannot be played, as the player is told (empty while none)
  std::string reason;        // ...and as the debug log says it
  double message_time = 0;   // frames the failure stays on the screen
  double frame = -1;         // the replay's frame being played
  double frames = 0;         // ...of how many
  double taps = 0;           // presses played so far
  double score = 0;          // the replayed result, once it has ended
  // What the menu's play disc does to the menu as the game starts (the menu is the screens' own).
  std::function<void(eng::World&)> leaving_menu;

  void on_create() override;
  void on_http(const eng::HttpAnswer& a) override;
  void on_step() override;
  void on_draw() override;
  void on_scene_start() override;
  void dump_fields(nlohmann::json& out) const override;

  // A replay as the service answers it (the packed form): false, and the player told why, when it cannot play.
  bool load(const std::string& packed);
  // The world's frame input while the replay plays: the recorded inputs in place of the player's.
  void take_input(std::vector<eng::InputEvent>& input);
  // Back to the menu's main page with the player's own choices, now (Esc) or from the end page's arrow.
  void leave();

 private:
  struct Mark {
    double x = 0, y = 0, age = 0;
    std::string label;  // a key or a pause; empty for a touch
  };
  void start();
  void fail(int message, const std::string& why);
  void restore();
  bool on_banner(double x, double y) const;

  replay::Replay replay_;
  std::unique_ptr<ReplayFeed> feed_;
  std::vector<Mark> marks_;
  bool held_ = false;  // a recorded touch is down
  double held_x_ = 0, held_y_ = 0;
  bool fed_paused_ = false, live_paused_ = false;
  bool saved_ = false;
  double mode_ = 0, target_ = 0, games_ = 0, daily_ = 0, practice_ = 0;
  int game_id_ = -1;
};

// The world's input tap: a watched replay's inputs in place of the player's while it plays, then the game's record.
void watch_or_record(eng::World& w, std::vector<eng::InputEvent>& input);
// A replay is being watched: its game is nobody's to keep, count or send.
replay_watch* watched_replay(eng::World& w);
// The end page's text for the replayed result: "Ada scored 130 points".
std::string replay_result_text(eng::World& w, const replay_watch& r);

}  // namespace tx
