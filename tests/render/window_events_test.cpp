// SDL's own events through the window layer: focus and minimising pause, keys and pad buttons become the game's
// keys, the mouse is mapped through the letterbox.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "engine/platform/window_events.h"
#include "support/game_harness.h"

namespace {

TEST(WindowEvents, FocusKeysPadsAndTheLetterbox) {
  tx_test::GameHarness h;
  h.start();
  eng::Gfx win;
  // A window twice as wide as the picture's shape wants: bars left and right.
  if (!win.init(false, 100, 150, 400, 150, "window events test")) GTEST_SKIP() << "no video driver: " << SDL_GetError();
  eng::WindowEvents events(win, h.rt->device, h.w());
  events.open_pads();
  SDL_Window* sdl = SDL_GetWindowFromID(1);
  const Uint32 id = sdl ? SDL_GetWindowID(sdl) : 0;
  auto push_window = [&](Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.windowID = id;
    SDL_PushEvent(&e);
  };
  std::vector<eng::InputEvent> in;
  push_window(SDL_WINDOWEVENT_FOCUS_LOST);
  events.poll(in);
  EXPECT_TRUE(h.rt->device.paused);
  push_window(SDL_WINDOWEVENT_MINIMIZED);
  push_window(SDL_WINDOWEVENT_FOCUS_GAINED);
  events.poll(in);
  EXPECT_TRUE(h.rt->device.paused) << "still minimised";
  push_window(SDL_WINDOWEVENT_RESTORED);
  events.poll(in);
  EXPECT_FALSE(h.rt->device.paused);

  in.clear();
  SDL_Event k{};
  k.type = SDL_KEYDOWN;
  k.key.keysym.sym = SDLK_TAB;
  k.key.keysym.mod = KMOD_LSHIFT;
  SDL_PushEvent(&k);
  k.key.keysym.sym = SDLK_p;
  k.key.keysym.mod = 0;
  SDL_PushEvent(&k);
  SDL_Event b{};
  b.type = SDL_CONTROLLERBUTTONDOWN;
  b.cbutton.button = SDL_CONTROLLER_BUTTON_A;
  SDL_PushEvent(&b);
  SDL_Event axis{};
  axis.type = SDL_CONTROLLERAXISMOTION;
  axis.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
  axis.caxis.value = -30000;
  SDL_PushEvent(&axis);
  axis.caxis.value = -15000;  // between the two thresholds: still held
  SDL_PushEvent(&axis);
  axis.caxis.value = 0;
  SDL_PushEvent(&axis);
  SDL_Event m{};
  m.type = SDL_MOUSEBUTTONDOWN;
  m.button.button = SDL_BUTTON_LEFT;
  m.button.windowID = id;
  m.button.x = 200;  // the middle of the window is the middle of the picture
  m.button.y = 75;
  SDL_PushEvent(&m);
  events.poll(in);
  std::vector<eng::Key> keys;
  std::vector<bool> downs;
  const eng::InputEvent* press = nullptr;
  for (const auto& e : in) {
    if (e.type == eng::InputType::KeyDown || e.type == eng::InputType::KeyUp) {
      keys.push_back(e.key);
      downs.push_back(e.type == eng::InputType::KeyDown);
    }
    if (e.type == eng::InputType::Press) press = &e;
  }
  using eng::Key;
  EXPECT_EQ(keys, (std::vector<Key>{Key::BackTab, Key::P, Key::Enter, Key::Left, Key::Left}));
  EXPECT_EQ(downs, (std::vector<bool>{true, true, true, true, false}));
  ASSERT_NE(press, nullptr);
  EXPECT_NEAR(press->x, 50, 1);
  EXPECT_NEAR(press->y, 75, 1);
}

}  // namespace
