// The recorded inputs as the engine's input events.
#include "scores/replay_feed.h"

namespace tx {

void ReplayFeed::frame_inputs(uint32_t f, std::vector<eng::InputEvent>& out, bool& paused) {
  // Inputs of frames already passed (none in a well-formed replay) are never handed out late.
  while (next_ < r_.inputs.size() && r_.inputs[next_].frame < f) ++next_;
  for (; next_ < r_.inputs.size() && r_.inputs[next_].frame == f; ++next_) {
    const replay::Input& in = r_.inputs[next_];
    eng::InputEvent e;
    switch (in.kind) {
      case replay::Kind::pause: paused = true; continue;
      case replay::Kind::resume: paused = false; continue;
      case replay::Kind::press: e.type = eng::InputType::Press; ++taps_; break;
      case replay::Kind::move: e.type = eng::InputType::Move; break;
      case replay::Kind::release: e.type = eng::InputType::Release; break;
      case replay::Kind::key_down: e.type = eng::InputType::KeyDown; break;
      case replay::Kind::key_up: e.type = eng::InputType::KeyUp; break;
      case replay::Kind::wheel: e.type = eng::InputType::Wheel; break;
    }
    e.x = in.x2 / 2.0;
    e.y = in.y2 / 2.0;
    e.key = in.key <= unsigned(eng::kLastKey) ? eng::Key(in.key) : eng::Key::None;
    e.steps = in.steps;
    out.push_back(e);
  }
}

}  // namespace tx
