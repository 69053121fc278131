// The headless driver's script played into the running program, for the driver and for tests alike: each frame
// the lines for it become its input or change the device at once, and screenshots, dumps and quitting wait until
// the frame has been drawn.
#pragma once
#include <string>
#include <vector>

#include "engine/core/script.h"
#include "engine/core/world.h"

namespace eng {

class Runtime;

// Reads, parses and checks a script file whole; false, with every fault on standard error as FILE:LINE: REASON,
// when it cannot be read or has a line the player could not carry out.
bool read_script(const std::string& file, std::vector<ScriptLine>& lines);

class ScriptPlayer {
 public:
  ScriptPlayer(Runtime& rt, std::vector<ScriptLine> lines);
  // Adds frame f's input to `input`, a tap's release held over from the frame before coming first; true when a
  // screenshot needs the frame drawn.
  bool before_frame(long long f, std::vector<InputEvent>& input);
  // Runs the frame's screenshot, dump and quit lines; false once a quit line has run.
  bool after_frame();
  // Every line has run and no release is held over.
  bool finished() const { return next_ == lines_.size() && later_.empty() && after_.empty(); }

 private:
  Runtime& rt_;
  std::vector<ScriptLine> lines_;
  size_t next_ = 0;
  std::vector<InputEvent> later_;
  std::vector<const ScriptLine*> after_;
};

}  // namespace eng
