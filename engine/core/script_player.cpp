// The script player: a script's lines carried out frame by frame in a running program.
#include "engine/core/script_player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "engine/core/runtime.h"
#include "engine/storage/storage.h"

namespace eng {

namespace {

// Plays a parsed script into a running program around each frame. before_frame turns the lines due
// at a frame into input events or changes the device at once, while lines that need the finished
// frame wait in after_ until after_frame runs them. later_ holds a tap's release for the next
// call. matches and resolve_point turn an @ target into view coordinates by looking through the
// live instances. read_script loads, parses and checks a file without needing a player.
bool matches(const Instance* inst, const Target& t) {
  bool kind_ok = false;
  // Walks up the base kinds, so a target that names a base also finds instances of the kinds
  // derived from it.
  for (const KindInfo* k = &inst->kind(); k; k = k->base)
    if (t.kind == k->name) kind_ok = true;
  if (!kind_ok) return false;
  if (t.fields.empty()) return true;
  nlohmann::json f = nlohmann::json::object();
  inst->dump_fields(f);
  for (const auto& [key, want] : t.fields) {
    // Every wanted field must be in the instance's dump; a name it does not have means no match
    // rather than an error.
    if (!f.contains(key)) return false;
    const auto& v = f[key];
    if (v.is_number()) {
      // The tolerance absorbs rounding, so a field computed as 0.1 + 0.2 still matches a wanted
      // 0.3.
      if (std::fabs(v.get<double>() - parse_number(want)) > 1e-9) return false;
    } else if (v.is_string()) {
      if (v.get<std::string>() != want) return false;
    } else if (v.is_boolean()) {
      if ((v.get<bool>() ? "true" : "false") != want && (v.get<bool>() ? "1" : "0") != want) return false;
    } else {
      return false;
    }
  }
  return true;
}

// Resolves "X Y" or "@target" at args[i...]; false when nothing matches (logged).
bool resolve_point(World& w, const std::vector<std::string>& args, size_t i, double& x, double& y) {
  if (i < args.size() && !args[i].empty() && args[i][0] == '@') {
    Target t;
    if (!parse_target(args[i], t)) {
      w.debug("Script: bad target " + args[i]);
      return false;
    }
    // The first match wins, and live() keeps creation order, so the oldest matching instance is
    // the target.
    for (Instance* inst : w.live())
      if (matches(inst, t)) {
        // Events carry view coordinates and World::deliver_input adds the view's origin back: an
        // instance at x 500 with the view at 200 gives 300.
        x = inst->x - w.view.x;
        y = inst->y - w.view.y;
        return true;
      }
    w.debug("Script: no instance matches " + args[i]);
    return false;
  }
  if (i + 1 >= args.size()) return false;
  x = parse_number(args[i]);
  y = parse_number(args[i + 1]);
  return true;
}

}  // namespace

bool read_script(const std::string& file, std::vector<ScriptLine>& lines) {
  std::string text;
  if (!read_file(file, text)) {
    std::fprintf(stderr, "%s: cannot be read\n", file.c_str());
    return false;
  }
  std::vector<ScriptError> errors;
  // Filled with the lines that parsed even when the result is false, so callers must look at the
  // result before playing them.
  lines = parse_script(text, &errors);
  for (ScriptError& e : check_script(lines)) errors.push_back(std::move(e));
  // The parser and the checker each report in line order, but one after the other; sorting weaves
  // the two together.
  std::stable_sort(errors.begin(), errors.end(), [](const auto& a, const auto& b) { return a.line_no < b.line_no; });
  for (const ScriptError& e : errors) std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), e.line_no, e.reason.c_str());
  return errors.empty();
}

ScriptPlayer::ScriptPlayer(Runtime& rt, std::vector<ScriptLine> lines) : rt_(rt), lines_(std::move(lines)) {}

bool ScriptPlayer::before_frame(long long f, std::vector<InputEvent>& input) {
  World& world = rt_.world();
  Device& device = rt_.device;
  Gfx& gfx = rt_.gfx;
  // Taken over before this frame's lines can add new releases, so a tap's release comes one call
  // after its press.
  input.insert(input.end(), later_.begin(), later_.end());
  later_.clear();
  after_.clear();
  bool must_draw = false;
  // Stops at the first line still in the future, even if earlier frames stand behind it: with
  // lines for 20 and then 10, nothing runs at 10, and at 20 the second line is skipped.
  while (next_ < lines_.size() && lines_[next_].frame <= f) {
    const ScriptLine& l = lines_[next_++];
    if (l.frame < f) continue;  // a line for a frame already gone (out of order) is skipped
    double x = 0, y = 0;
    InputEvent e;
    if (l.verb == "press" || l.verb == "move" || l.verb == "release" || l.verb == "tap") {
      // The target is looked up before the world runs this frame, so it uses the positions the
      // last frame left. An unresolved one drops the line.
      if (!resolve_point(world, l.args, 0, x, y)) continue;
      e.x = x;
      e.y = y;
      e.type = l.verb == "move" ? InputType::Move : l.verb == "release" ? InputType::Release : InputType::Press;
      input.push_back(e);
      if (l.verb == "tap") {
        e.type = InputType::Release;
        later_.push_back(e);
      }
    } else if (l.verb == "key" || l.verb == "keydown" || l.verb == "keyup") {
      if (l.args.empty()) continue;
      e.key = key_from_name(l.args[0]);
      // A plain "key" passes both this test and the one for keyup below, so its press, any text
      // and its release arrive in that order within one frame.
      if (l.verb != "keyup") {
        e.type = InputType::KeyDown;
        input.push_back(e);
        // A window delivers the key's text too while a field wants it.
        if (const char* t = key_typed_text(e.key); t && rt_.keyboard.wants_text()) {
          InputEvent te;
          te.type = InputType::Text;
          te.text = t;
          input.push_back(te);
        }
      }
      if (l.verb != "keydown") {
        e.type = InputType::KeyUp;
        input.push_back(e);
      }
    } else if (l.verb == "wheel") {
      e.type = InputType::Wheel;
      e.steps = l.args.empty() ? 1 : int(parse_number(l.args[0]));
      input.push_back(e);
    } else if (l.verb == "text") {
      e.type = InputType::Text;
      e.text = l.args.empty() ? "" : l.args[0];
      input.push_back(e);
    } else if (l.verb == "rotate") {
      // The sides swap whether or not an argument is given; the argument only sets the orientation
      // number.
      std::swap(device.display_w, device.display_h);
      gfx.set_display_size(device.display_w, device.display_h);
      if (!l.args.empty()) {
        device.orientation = int(parse_number(l.args[0]));
      } else {
        // Turned by a quarter: landscape (0) when now wider than tall, upright portrait (1) otherwise.
        device.orientation = device.display_w > device.display_h ? 0 : 1;
      }
    } else if (l.verb == "pad") {
      e.key = l.args.empty() ? Key::None : key_from_pad_button(l.args[0]);
      if (e.key == Key::None) continue;
      e.type = InputType::KeyDown;
      input.push_back(e);
      e.type = InputType::KeyUp;
      input.push_back(e);
    } else if (l.verb == "focus") {
      // Losing the window's focus stops a round like going to the background, but canvases stay.
      device.paused = !l.args.empty() && l.args[0] == "off";
    } else if (l.verb == "resize") {
      // As the player drags the window's edge; the window system reports the new size as an event.
      if (l.args.size() >= 2) gfx.resize_window(int(parse_number(l.args[0])), int(parse_number(l.args[1])));
    } else if (l.verb == "background") {
      device.paused = !l.args.empty() && l.args[0] == "on";
      if (device.paused) gfx.lose_canvases();
    } else if (l.verb == "network") {
      // Anything but "off" means online. The device flag and the HTTP service change together so
      // that they agree.
      device.network = !(!l.args.empty() && l.args[0] == "off");
      rt_.http.set_offline(!device.network);
    } else if (l.verb == "screenshot" || l.verb == "window_screenshot" || l.verb == "dump" || l.verb == "quit") {
      if (l.verb == "screenshot") must_draw = true;
      // Points into lines_, so that vector must not change while after_ holds entries.
      after_.push_back(&l);
    }
  }
  return must_draw;
}

bool ScriptPlayer::after_frame() {
  Gfx& gfx = rt_.gfx;
  Log& log = rt_.log;
  bool go_on = true;
  for (const ScriptLine* l : after_) {
    if (l->verb == "screenshot") {
      std::string file = l->args.empty() ? "screenshot.png" : l->args[0];
      if (!gfx.save_screen(file, 0, 0, gfx.view_width(), gfx.view_height()))
        log.line("Script: screenshot failed " + file);
    } else if (l->verb == "window_screenshot") {
      std::string file = l->args.empty() ? "window.png" : l->args[0];
      if (!gfx.save_window(file)) log.line("Script: window screenshot failed " + file);
    } else if (l->verb == "dump") {
      std::string file = l->args.empty() ? "dump.json" : l->args[0];
      // The inner dump builds the JSON and the outer one prints it with an indent of one space.
      if (!atomic_write(file, rt_.dump().dump(1), &log)) log.line("Script: dump failed " + file);
    } else if (l->verb == "quit") {
      // The loop goes on, so a dump or screenshot after the quit on the same frame is still
      // written.
      go_on = false;
    }
  }
  // finished() stays false until this list is empty.
  after_.clear();
  return go_on;
}

}  // namespace eng
