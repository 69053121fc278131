// Renderer set-up, sizes, the frame and the drawing state: the window, the choice of renderer, the screen canvas.
#include <algorithm>
#include <cmath>

#include "engine/render/gfx_impl.h"
#include "engine/render/headless/headless_renderer.h"
#include "engine/render/sdl/sdl_renderer.h"
#include "engine/render/software/software_renderer.h"

namespace eng {

namespace {

// Runs on the thread that pumps SDL's events (ours); only flags are set here, the work waits for begin_frame.
int watch_resets(void* data, SDL_Event* e) {
  auto* r = static_cast<RenderResets*>(data);
  if (e->type == SDL_RENDER_TARGETS_RESET) r->targets = true;
  if (e->type == SDL_RENDER_DEVICE_RESET) r->device = true;
  if (e->type == SDL_WINDOWEVENT) {
    const Uint8 w = e->window.event;
    if (w == SDL_WINDOWEVENT_EXPOSED || w == SDL_WINDOWEVENT_SHOWN || w == SDL_WINDOWEVENT_RESTORED ||
        w == SDL_WINDOWEVENT_SIZE_CHANGED || w == SDL_WINDOWEVENT_RESIZED)
      r->expose = true;
  }
  return 0;
}

}  // namespace

void Gfx::Impl::apply_target() {
  if (r) r->apply_target();
}

bool Gfx::Impl::make_screen_canvas() { return r && r->make_screen(); }

void Gfx::Impl::apply_pixel_scale() {
  if (scale_wanted == pixel_scale) return;
  pixel_scale = scale_wanted;
  // Rasters, texts, prepared copies and canvases made at the old scale would be drawn blurred or at the wrong size.
  free_text_textures();
  close_drawn_faces();
  free_image_textures();
  free_canvases();
  make_screen_canvas();
  apply_target();  // the renderer's target was the old screen texture
}

Gfx::Gfx() : p_(std::make_unique<Impl>()) {
  p_->verts.reserve(1024);
  p_->points.reserve(512);
  p_->canvases.reserve(16);
  p_->canvas_pool.reserve(8);
  p_->snapshots.reserve(4);
}

Gfx::~Gfx() { shutdown(); }

bool Gfx::init(bool headless, int view_w, int view_h, int win_w, int win_h, const std::string& title,
               const std::string& env_prefix) {
  shutdown();
  Impl& p = *p_;
  p.headless = headless;
  p.view_w = std::max(1, view_w);
  p.view_h = std::max(1, view_h);
  p.win_w = std::max(1, win_w);
  p.win_h = std::max(1, win_h);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // PREFIX_GFX_DIRECT draws through SDL's own software renderer, the way a GPU renderer is driven, so tests cover
  // that path too. PREFIX_GPU=1 asks for a GPU renderer in a window.
  const bool direct = SDL_getenv((env_prefix + "_GFX_DIRECT").c_str()) != nullptr;
  const bool gpu = !headless && SDL_getenv((env_prefix + "_GPU").c_str()) != nullptr;

  if (!headless) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    p.video_started = true;
    p.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, p.win_w, p.win_h,
                                SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!p.window) {
      shutdown();
      return false;
    }
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
      p.disp_w = mode.w;
      p.disp_h = mode.h;
    } else {
      p.disp_w = p.win_w;
      p.disp_h = p.win_h;
    }
  } else if (p.disp_w <= 0) {
    p.disp_w = p.view_w;
    p.disp_h = p.view_h;
  }

  if (p.window) SDL_AddEventWatch(watch_resets, &p.resets);
  // The one place the way of drawing is chosen.
  if (direct || gpu)
    p.r = headless ? std::unique_ptr<Renderer>(std::make_unique<SdlMemoryRenderer>(p))
                   : std::make_unique<SdlRenderer>(p, gpu);
  else
    p.r = headless ? std::unique_ptr<Renderer>(std::make_unique<HeadlessRenderer>(p))
                   : std::make_unique<SoftwareRenderer>(p);
  if (!p.r->start()) {
    shutdown();
    return false;
  }
  p.target_canvas = -1;
  p.ready = true;
  return true;
}

void Gfx::shutdown() {
  Impl& p = *p_;
  p.pool_room(0, 0);  // all of the budget: what goes now can serve a renderer started again in this process
  p.free_text_textures();
  p.free_image_textures();
  p.free_canvases();
  p.free_snapshots();
  p.close_fonts();
  if (p.window) SDL_DelEventWatch(watch_resets, &p.resets);
  p.r.reset();  // before the window it may draw into
  if (p.window) SDL_DestroyWindow(p.window);
  p.window = nullptr;
  if (p.ttf_started) font_lib()->Quit();
  p.ttf_started = false;
  p.ttf_tried = false;
  if (p.video_started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  p.video_started = false;
  p.ready = false;
  p.target_canvas = -1;
}

bool Gfx::headless() const { return p_->headless; }

void Gfx::set_display_size(int w, int h) {
  p_->disp_w = w;
  p_->disp_h = h;
}
int Gfx::display_width() const { return p_->disp_w; }
int Gfx::display_height() const { return p_->disp_h; }

void Gfx::set_view_size(int w, int h) {
  Impl& p = *p_;
  w = std::max(1, w);
  h = std::max(1, h);
  if (w == p.view_w && h == p.view_h) return;
  p.view_w = w;
  p.view_h = h;
  if (!p.ready) return;
  p.make_screen_canvas();
  p.apply_target();
}
int Gfx::view_width() const { return p_->view_w; }

void Gfx::set_pixel_scale(double k) {
  Impl& p = *p_;
  if (!(k > 0)) {
    p.scale_fixed = false;  // the window's picture chooses again
    return;
  }
  p.scale_fixed = true;
  p.scale_wanted = std::clamp(k, kMinPixelScale, kMaxPixelScale);
  if (p.ready && !p.r->holding_frame()) p.apply_pixel_scale();
}
double Gfx::pixel_scale() const { return p_->pixel_scale; }
int Gfx::picture_width() const { return p_->r ? p_->r->picture_width() : p_->pic_w(); }
int Gfx::picture_height() const { return p_->r ? p_->r->picture_height() : p_->pic_h(); }
int Gfx::view_height() const { return p_->view_h; }


void Gfx::set_camera(double x, double y) {
  p_->cam_x = x;
  p_->cam_y = y;
}

void Gfx::set_vsync(bool on) {
  if (p_->r) p_->r->set_vsync(on);
}

void Gfx::begin_frame(Colour background, bool show_background) {
  Impl& p = *p_;
  if (!p.ready) return;
  if (p.resets.device.exchange(false)) {
    // Every texture of the old device is gone; the caches fill again on first use.
    p.free_text_textures();
    p.free_image_textures();
    p.free_canvases();
    p.free_snapshots();
    p.make_screen_canvas();
    p.resets.targets = false;
  }
  if (p.resets.targets.exchange(false)) {
    p.free_canvases();
    p.make_screen_canvas();
  }
  p.target_canvas = -1;
  if (p.window && !p.scale_fixed) {
    const PixelRect box = letterbox(p.win_w, p.win_h, p.view_w, p.view_h);
    p.scale_wanted = picture_scale(box, p.view_w, p.view_h);
  }
  p.apply_pixel_scale();
  // What the frame before passed the budget by is given back now that nothing is drawing from it.
  p.frame_first_use = p.use_count + 1;
  p.make_room(0);
  p.trim_heap();
  p.r->begin_frame(show_background ? background : c_black);
}

void Gfx::end_frame() {
  Impl& p = *p_;
  if (!p.ready) return;
  p.target_canvas = -1;
  p.r->end_frame();
}

void Gfx::redraw_all() {
  if (p_->r) p_->r->forget_frame();
  p_->resets.expose = true;
}

void Gfx::set_colour(Colour c) { p_->colour = c; }
Colour Gfx::colour() const { return p_->colour; }
void Gfx::set_alpha(double a) { p_->alpha = std::clamp(a, 0.0, 1.0); }
double Gfx::alpha() const { return p_->alpha; }
void Gfx::set_font(int id) { p_->font = id; }
int Gfx::font() const { return p_->font; }
void Gfx::set_halign(HAlign a) { p_->halign = a; }
void Gfx::set_valign(VAlign a) { p_->valign = a; }
HAlign Gfx::halign() const { return p_->halign; }
VAlign Gfx::valign() const { return p_->valign; }

void Gfx::set_screen_canvas_enabled(bool on) {
  Impl& p = *p_;
  if (p.screen_enabled == on) return;
  p.screen_enabled = on;
  if (p.ready && p.target_canvas < 0) p.apply_target();
}
bool Gfx::screen_canvas_enabled() const { return p_->screen_enabled; }
bool Gfx::screen_canvas_exists() const {
  return p_->screen_enabled && p_->r && p_->r->has_screen();
}

long long Gfx::text_renders() const { return p_->text_renders; }
long long Gfx::text_draws() const { return p_->text_draws; }
long long Gfx::image_rasters() const { return p_->image_rasters; }

}  // namespace eng
