// SDL's events translated: pointer positions through the letterbox, keys by name, pads as the arrow keys.
#include "engine/platform/window_events.h"

#include <SDL.h>

#include <algorithm>

#include "engine/platform/device.h"
#include "engine/render/gfx.h"
#include "engine/core/log.h"

namespace eng {

namespace {

// Goes by the key's symbol, so the keyboard layout counts and not the key's position. A key
// without an entry still reaches the world, as Key::Other, while an unknown pad button gives
// Key::None and is dropped in poll().
Key key_from_sdl(const SDL_Keysym& k) {
  switch (k.sym) {
    case SDLK_AC_BACK: return Key::Back;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_SPACE: return Key::Space;
    case SDLK_r: return Key::R;
    case SDLK_p: return Key::P;
    case SDLK_F11: return Key::F11;
    case SDLK_F12: return Key::F12;
    case SDLK_F1: return Key::F1;
    case SDLK_PAGEUP: return Key::PageUp;
    case SDLK_PAGEDOWN: return Key::PageDown;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    // Shift with Tab becomes a key of its own, so the receiver need not follow Shift.
    case SDLK_TAB: return (k.mod & KMOD_SHIFT) ? Key::BackTab : Key::Tab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    default: return Key::Other;
  }
}

// Pad buttons become keyboard keys, so the world needs no input type for pads.
Key key_from_pad(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return Key::Enter;
    case SDL_CONTROLLER_BUTTON_B: return Key::Back;
    case SDL_CONTROLLER_BUTTON_START: return Key::P;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return Key::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return Key::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Key::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Key::Right;
    default: return Key::None;
  }
}

// Of the stick's range of 32767: past the first it counts as pushed, back under the second as let go.
constexpr int kStickPush = 20000;
// Between the two limits the stick keeps the direction it had: 21000 presses Right, 15000 still
// holds it and 9000 lets go. With a single limit, a stick trembling around it would send a stream
// of presses and releases.
constexpr int kStickRelease = 10000;

void push_key(std::vector<InputEvent>& input, Key k, bool down) {
  InputEvent e;
  e.type = down ? InputType::KeyDown : InputType::KeyUp;
  e.key = k;
  input.push_back(e);
}

}  // namespace

// Only references are kept, so all three objects must stay valid while this one is in use.
WindowEvents::WindowEvents(Gfx& gfx, Device& device, World& world) : gfx_(gfx), device_(device), world_(world) {}

void WindowEvents::open_pads() {
  if (gfx_.headless() || pads_tried_) return;
  // Set before the attempt, so a failed start is not tried again. pads_started_ is separate
  // because the destructor may only quit a subsystem that did start.
  pads_tried_ = true;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) pads_started_ = true;
  else world_.debug(std::string("Game pads unavailable: ") + SDL_GetError());
}

WindowEvents::~WindowEvents() {
  // The pads are closed while their subsystem is still running; quitting it comes last.
  for (void* p : pads_) SDL_GameControllerClose(static_cast<SDL_GameController*>(p));
  if (pads_started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// The pause follows from both flags, so one cause ending does not hide the other: a window that is
// minimized and loses focus stays paused after it is restored, until the focus returns too.
void WindowEvents::update_paused() { device_.paused = minimized_ || unfocused_; }

// Turns one axis of the left stick into arrow key presses and releases. With Right held (1), a
// value of -25000 sends Right up, then Left down, and stores -1. An axis other than LEFTX is taken
// as the vertical one, so the caller must filter out the rest.
void WindowEvents::stick(int axis, int value, std::vector<InputEvent>& input) {
  int& held = axis == SDL_CONTROLLER_AXIS_LEFTX ? stick_x_ : stick_y_;
  const Key minus = axis == SDL_CONTROLLER_AXIS_LEFTX ? Key::Left : Key::Up;
  const Key plus = axis == SDL_CONTROLLER_AXIS_LEFTX ? Key::Right : Key::Down;
  // Starting from the held direction is what keeps it when the value lies between the two limits.
  int now = held;
  if (value >= kStickPush) now = 1;
  else if (value <= -kStickPush) now = -1;
  else if (std::abs(value) < kStickRelease) now = 0;
  // SDL reports each small movement of the stick; without this return a held direction would be
  // pressed again each time.
  if (now == held) return;
  // The old direction is let go before the new one is pressed, so opposite arrows are never held
  // together by one axis.
  if (held) push_key(input, held > 0 ? plus : minus, false);
  if (now) push_key(input, now > 0 ? plus : minus, true);
  held = now;
}

// Empties SDL's whole queue and appends to input without clearing it. A quit does not stop the
// loop: events queued behind it are still handled, and false is returned at the end.
bool WindowEvents::poll(std::vector<InputEvent>& input) {
  bool open = true;
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    // A fresh event each time round, so no field carries over from the one before.
    InputEvent e;
    // Dropped ahead of the switch; the wheel, keys, typed text, pads, focus and minimizing still
    // come from SDL in a page.
    if (page_ && (ev.type == SDL_MOUSEBUTTONDOWN || ev.type == SDL_MOUSEBUTTONUP || ev.type == SDL_MOUSEMOTION ||
                  ev.type == SDL_FINGERDOWN || ev.type == SDL_FINGERUP || ev.type == SDL_FINGERMOTION ||
                  (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)))
      continue;
    switch (ev.type) {
      case SDL_QUIT: open = false; break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        // Other buttons are ignored both down and up, so no release arrives without its press.
        if (ev.button.button != SDL_BUTTON_LEFT) break;
        e.type = ev.type == SDL_MOUSEBUTTONDOWN ? InputType::Press : InputType::Release;
        gfx_.window_to_view(ev.button.x, ev.button.y, e.x, e.y);
        input.push_back(e);
        break;
      case SDL_MOUSEMOTION:
        e.type = InputType::Move;
        gfx_.window_to_view(ev.motion.x, ev.motion.y, e.x, e.y);
        input.push_back(e);
        break;
      case SDL_MOUSEWHEEL:
        e.type = InputType::Wheel;
        // SDL counts turns away from the user as positive, so steps are positive towards the user.
        // A purely sideways turn gives 0 and is dropped.
        e.steps = -ev.wheel.y;
        if (e.steps) input.push_back(e);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // A held key counts as one press, except Backspace, whose repeats go on deleting.
        if (ev.key.repeat && ev.key.keysym.sym != SDLK_BACKSPACE) break;
        push_key(input, key_from_sdl(ev.key.keysym), ev.type == SDL_KEYDOWN);
        break;
      case SDL_TEXTINPUT:
        e.type = InputType::Text;
        e.text = ev.text.text;
        input.push_back(e);
        break;
      case SDL_CONTROLLERDEVICEADDED:
        // Here cdevice.which is a device index, as SDL_GameControllerOpen wants; in the removal
        // event it is an instance id, hence the different lookup there.
        if (SDL_GameController* pad = SDL_GameControllerOpen(ev.cdevice.which)) {
          pads_.push_back(pad);
          world_.debug(std::string("Game pad connected: ") + (SDL_GameControllerName(pad) ? SDL_GameControllerName(pad) : "?"));
        }
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        for (size_t i = 0; i < pads_.size(); ++i) {
          auto* pad = static_cast<SDL_GameController*>(pads_[i]);
          if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) != ev.cdevice.which) continue;
          SDL_GameControllerClose(pad);
          pads_.erase(pads_.begin() + long(i));
          world_.debug("Game pad disconnected.");
          // The erase has shifted the list, so the loop must end here; an instance id fits one pad
          // at most.
          break;
        }
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        if (Key k = key_from_pad(ev.cbutton.button); k != Key::None)
          push_key(input, k, ev.type == SDL_CONTROLLERBUTTONDOWN);
        break;
      case SDL_CONTROLLERAXISMOTION:
        // The right stick and the triggers are ignored.
        if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
          stick(ev.caxis.axis, ev.caxis.value, input);
        break;
      case SDL_WINDOWEVENT:
        switch (ev.window.event) {
          // A round stops when the window goes to the background or loses the keyboard, as on a phone.
          case SDL_WINDOWEVENT_MINIMIZED: minimized_ = true; update_paused(); break;
          case SDL_WINDOWEVENT_RESTORED: minimized_ = false; update_paused(); break;
          case SDL_WINDOWEVENT_FOCUS_LOST: unfocused_ = true; update_paused(); break;
          case SDL_WINDOWEVENT_FOCUS_GAINED: unfocused_ = false; update_paused(); break;
          // SIZE_CHANGED also comes when the program itself changes the size, unlike SDL's RESIZED
          // event, so both cases reach gfx.
          case SDL_WINDOWEVENT_SIZE_CHANGED: gfx_.window_resized(ev.window.data1, ev.window.data2); break;
          default: break;
        }
        break;
      default: break;
    }
  }
  return open;
}

}  // namespace eng
