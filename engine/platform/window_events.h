// The window system's events as the world's input: mouse, keys, typed text, game pads, focus and size.
#pragma once
#include <vector>

#include "engine/core/world.h"

namespace eng {

struct Device;
class Gfx;

class WindowEvents {
 public:
  WindowEvents(Gfx& gfx, Device& device, World& world);
  ~WindowEvents();
  WindowEvents(const WindowEvents&) = delete;
  WindowEvents& operator=(const WindowEvents&) = delete;

  // Appends this frame's input; false once the window was closed.
  bool poll(std::vector<InputEvent>& input);
  int pads() const { return int(pads_.size()); }
  // Opens the game-controller subsystem (once); pads plugged in before or after are opened as they come. Kept out
  // of the constructor: looking for devices takes longer than showing the first frame.
  void open_pads();
  // In a browser's page the pointer and the view's size come from the page itself: SDL's mouse, touch and size
  // events are dropped, so a tap never arrives twice.
  void leave_pointer_and_size_to_page() { page_ = true; }

 private:
  void stick(int axis, int value, std::vector<InputEvent>& input);
  void update_paused();

  Gfx& gfx_;
  Device& device_;
  World& world_;
  bool pads_tried_ = false, pads_started_ = false;
  std::vector<void*> pads_;  // SDL_GameController handles
  bool minimized_ = false, unfocused_ = false;
  bool page_ = false;
  int stick_x_ = 0, stick_y_ = 0;  // -1, 0, 1: the direction the left stick holds as an arrow key
};

}  // namespace eng
