// The browser's page around the game: its pointer, text field, viewport and visibility feed the frames, and the
// storage folder is kept in the page's database after each frame that changed it. Outside a page (the desktop,
// the headless driver) there is none and every call does nothing.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/world.h"

namespace eng {

class Runtime;

class Page {
 public:
  explicit Page(Runtime& rt);
  ~Page();
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  bool active() const;
  // Adds what the page sent since the last frame; refits the view when the viewport changed.
  void before_frame(std::vector<InputEvent>& input);
  // Places the text field over the keyboard's box, shows the picture, keeps the storage folder when it changed.
  void after_frame();
  // Keeps the storage folder now (the run is ending).
  void keep_storage_now();

 private:
  struct Impl;
  std::unique_ptr<Impl> p_;
};

}  // namespace eng
