// The window around the picture: its size in device pixels, full screen, the icon and the letterbox.
#include <algorithm>

#include "engine/render/gfx_impl.h"
#include "engine/render/renderer.h"
#include "engine/storage/storage.h"
#include "engine/platform/x_resources.h"

namespace eng {

void Gfx::set_window_policy(double density, const WindowMemory& last) {
  p_->density = std::max(1.0, density);
  p_->window_last = last;
}

void Gfx::set_window_size(int w, int h) {
  Impl& p = *p_;
  if (p.sized_by_page) return;
  p.asked_w = std::max(1, w);
  p.asked_h = std::max(1, h);
  const WindowSize s = window_for_request(p.asked_w, p.asked_h, p.density, p.window_last, p.disp_w, p.disp_h);
  if (p.window) {
    SDL_SetWindowSize(p.window, s.w, s.h);
    if (p.fullscreen) return;  // the window system reports the size it really has
    SDL_GetWindowSize(p.window, &p.win_w, &p.win_h);
  } else {
    p.win_w = s.w;
    p.win_h = s.h;
  }
  if (p.ready) p.apply_target();
}

void Gfx::set_window_position(int x, int y) {
  if (p_->window && !p_->sized_by_page) SDL_SetWindowPosition(p_->window, x, y);
}
int Gfx::window_width() const { return p_->win_w; }
int Gfx::window_height() const { return p_->win_h; }

WindowMemory Gfx::window_memory() const {
  const Impl& p = *p_;
  WindowMemory m;
  m.asked_w = p.asked_w;
  m.asked_h = p.asked_h;
  m.fullscreen = p.fullscreen;
  if (p.fullscreen) {
    // The size before full screen is the one to come back to.
    m = p.before_full;
    m.fullscreen = true;
  } else {
    m.w = p.win_w;
    m.h = p.win_h;
  }
  return m;
}

void Gfx::window_resized(int w, int h) {
  Impl& p = *p_;
  if (w <= 0 || h <= 0) return;
  if (p.leaving_full) {
    // The full-screen size can still arrive after full screen ended: it is not a size the player chose.
    if (w != p.before_full.w || h != p.before_full.h) {
      if (p.window) SDL_SetWindowSize(p.window, p.before_full.w, p.before_full.h);
      return;
    }
    p.leaving_full = false;
  }
  if (w == p.win_w && h == p.win_h) return;
  p.win_w = w;
  p.win_h = h;
  // A size the player gave the windowed game is the one the next request of the same shape keeps.
  if (!p.fullscreen && p.asked_w > 0) p.window_last = WindowMemory{p.asked_w, p.asked_h, w, h, false};
  p.resets.expose = true;
  if (p.ready) p.apply_target();
}

void Gfx::resize_window(int w, int h) {
  if (w <= 0 || h <= 0) return;
  if (p_->window) SDL_SetWindowSize(p_->window, w, h);
  else window_resized(w, h);
}

void Gfx::set_fullscreen(bool on) {
  Impl& p = *p_;
  if (p.sized_by_page) return;  // the page goes full screen itself, as the browser lets it
  if (on == p.fullscreen) return;
  if (on) {
    // Full screen from the start (kept from the last run): the size before it is the one that run kept.
    p.before_full = p.asked_w > 0 ? window_memory() : p.window_last;
    p.before_full.fullscreen = false;
    p.leaving_full = false;
  }
  p.fullscreen = on;
  if (!p.window) {
    if (on) window_resized(p.disp_w, p.disp_h);
    else window_resized(p.before_full.w, p.before_full.h);
    return;
  }
  if (SDL_SetWindowFullscreen(p.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    p.fullscreen = !on;
    return;
  }
  if (on) {
    int w = 0, h = 0;
    SDL_GetWindowSize(p.window, &w, &h);
    window_resized(w, h);
    return;
  }
  p.window_last = p.before_full;
  if (p.before_full.w > 0 && p.before_full.h > 0) {
    p.leaving_full = true;
    SDL_SetWindowSize(p.window, p.before_full.w, p.before_full.h);
    p.win_w = p.before_full.w;
    p.win_h = p.before_full.h;
    p.resets.expose = true;
    if (p.ready) p.apply_target();
  }
}

bool Gfx::fullscreen() const { return p_->fullscreen; }

void Gfx::set_sized_by_page(bool on) { p_->sized_by_page = on; }

float Gfx::xft_dpi() const { return p_->window ? window_xft_dpi(p_->window) : 0; }

bool Gfx::set_window_icon(const std::string& file) {
  Impl& p = *p_;
  p.has_icon = file_exists(file);
  p.icon_file = p.window && p.has_icon ? file : std::string();
  return p.has_icon;
}

bool Gfx::show_window_icon() {
  Impl& p = *p_;
  if (p.icon_file.empty()) return true;
  const ImageLib* img = image_lib();
  SDL_Surface* icon = img ? img->Load(p.icon_file.c_str()) : nullptr;
  p.icon_file.clear();
  p.has_icon = icon != nullptr;
  if (!icon) return false;
  SDL_SetWindowIcon(p.window, icon);
  SDL_FreeSurface(icon);
  return true;
}

bool Gfx::has_window_icon() const { return p_->has_icon; }

bool Gfx::save_window(const std::string& path) {
  Impl& p = *p_;
  if (!p.window || !p.r) return false;
  SDL_Surface* out = p.r->read_window();
  if (!out) return false;
  const ImageLib* img = image_lib();
  const bool ok = img && img->SavePNG_RW(out, SDL_RWFromFile(path.c_str(), "wb"), 1) == 0;
  SDL_FreeSurface(out);
  return ok;
}

PixelRect Gfx::picture_rect() const { return letterbox(p_->win_w, p_->win_h, p_->view_w, p_->view_h); }

void Gfx::window_to_view(double wx, double wy, double& vx, double& vy) const {
  const PixelRect r = picture_rect();
  vx = (wx - r.x) * p_->view_w / std::max(1, r.w);
  vy = (wy - r.y) * p_->view_h / std::max(1, r.h);
}

}  // namespace eng
