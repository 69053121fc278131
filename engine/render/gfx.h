// Drawing interface of the engine: images, shapes, text, off-screen canvases and screen capture over SDL2.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/types.h"
#include "engine/platform/window_sizing.h"

namespace eng {

// One image asset: an SVG (or PNG) file rasterised on demand at each scale it is drawn at.
struct ImageDesc {
  std::string file;  // full path
  int width = 0;     // natural size in view pixels
  int height = 0;
  bool disc = false;  // touch shape: disc inscribed in the image, else its rectangle
};

struct FontDesc {
  std::string file;  // full path of a TTF/OTF file; empty or missing: a fallback face is used
  int point_size = 24;
};

// Bytes the renderer keeps between frames by default: about what one page's images, texts and canvases need at
// the largest view, with room for a transition.
constexpr size_t kDefaultRenderBudget = size_t(24) << 20;

// A 2D renderer that draws the view's picture and shows it letterboxed in the window.
// The picture is drawn at the window's own pixel size (the pixel scale: device pixels per view pixel, 1 headless
// unless set), so it is shown 1:1. Without a GPU (headless always) the engine's own pixel code draws it into memory;
// through an SDL renderer its textures do. Headless nothing is shown. The drawing is a Renderer's (renderer.h).
// Coordinates are view pixels, y down; angles are degrees counterclockwise.
class Gfx {
 public:
  Gfx();
  ~Gfx();
  Gfx(const Gfx&) = delete;
  Gfx& operator=(const Gfx&) = delete;

  // Opens the window (or the headless surface). False when SDL's video cannot start.
  // PREFIX_GFX_DIRECT and PREFIX_GPU in the environment choose the renderer (see gfx.cpp); the game names PREFIX.
  bool init(bool headless, int view_w, int view_h, int win_w, int win_h, const std::string& title,
            const std::string& env_prefix = "ENGINE");
  void shutdown();
  bool headless() const;

  // The display (monitor) size; headless it is what the caller set.
  void set_display_size(int w, int h);
  int display_width() const;
  int display_height() const;
  // Changes the size of the picture drawn each frame; the window keeps its own size.
  void set_view_size(int w, int h);
  int view_width() const;
  int view_height() const;
  // Device pixels per view pixel. In a window it is the picture's size over the view's, taken at each frame start;
  // set_pixel_scale fixes it instead (clamped to a sane range), and a scale of 0 gives the choice back to the
  // window. A change drops what was drawn at the old scale: canvases are lost as the platform may lose them.
  void set_pixel_scale(double k);
  double pixel_scale() const;
  // The picture's own size in device pixels (read_picture's).
  int picture_width() const;
  int picture_height() const;
  // A request in layout pixels; the window gets the device pixels that the density and the size the player gave
  // it last time make of it (set_window_policy).
  void set_window_size(int w, int h);
  void set_window_position(int x, int y);
  // The window's size in device pixels.
  int window_width() const;
  int window_height() const;
  void set_window_policy(double density, const WindowMemory& last);
  // What to keep for the next run.
  WindowMemory window_memory() const;
  // The window system changed the window's size (the player dragged it, full screen began or ended).
  void window_resized(int w, int h);
  // Resizes the window as the player would (headless: at once).
  void resize_window(int w, int h);
  void set_fullscreen(bool on);
  bool fullscreen() const;
  // A browser's page: the window is its viewport, sized by window_resized alone; the game's size, position and
  // full-screen requests are for a desktop's window and change nothing.
  void set_sized_by_page(bool on);
  // The desktop's Xft.dpi setting (the X resource database of the window's display); 0 without one or off X11.
  float xft_dpi() const;
  // The window's icon from an image file; false when there is no such file (headless: only remembered). The picture
  // is read by show_window_icon, once the first frame is shown: rasterising it would hold that frame back.
  bool set_window_icon(const std::string& file);
  // Gives the window the icon named by set_window_icon; false when that picture cannot be read (the window then has
  // no icon).
  bool show_window_icon();
  bool has_window_icon() const;
  // What the window shows, bars included, to a PNG file; false headless or when it cannot be read.
  bool save_window(const std::string& path);
  // Where the view is shown in the window (device pixels), and a window point as a view point.
  PixelRect picture_rect() const;
  void window_to_view(double wx, double wy, double& vx, double& vy) const;
  void set_vsync(bool on);
  // Where the view's top-left corner lies in the scene: drawing to the screen is shifted by it.
  void set_camera(double x, double y);

  // Smoothing of scaled and turned images: 0 takes the nearest pixel, 1 (or more) filters bilinearly. Texts and
  // canvases are always filtered. Off until the program switches it on (the start-up does).
  void set_smoothing(int level);
  int smoothing() const;

  // Assets: ids are the game's own numbers; registering is cheap (nothing is loaded until first drawn).
  void register_image(int id, const ImageDesc& desc);
  const ImageDesc* image_desc(int id) const;  // nullptr when unknown
  // Rasterises the image for drawing at this scale now, so that its first draw there costs no more than the rest.
  void warm_image(int id, double scale);
  void register_font(int id, const FontDesc& desc);
  // Leaves the registering of fonts to `registrar`, run once when a font is first needed (or just before another
  // register_font, which then wins): finding the font files takes longer than the first frames, which show no text.
  void register_fonts_later(std::function<void()> registrar);

  // Frame: begin clears the view picture to the colour (when show is true, else black); end shows it.
  // Without a GPU, only the pixels where a frame's drawing differs from the frame before are drawn and shown.
  void begin_frame(Colour background, bool show_background);
  void end_frame();
  // The next frame is drawn and shown whole.
  void redraw_all();

  // Drawing state shared by the shape and text calls.
  void set_colour(Colour c);
  Colour colour() const;
  void set_alpha(double a);
  double alpha() const;
  void set_font(int id);
  int font() const;
  void set_halign(HAlign a);
  void set_valign(VAlign a);
  HAlign halign() const;
  VAlign valign() const;

  // Image centred on (x, y), scaled, turned counterclockwise, multiplied by the tint, at the opacity.
  void image(int id, double x, double y, double xscale, double yscale, double angle, Colour tint, double alpha);
  // Filled (or outlined) shapes in the current colour and alpha.
  void rect(double x1, double y1, double x2, double y2, bool outline = false);
  void round_rect(double x1, double y1, double x2, double y2, double radius, bool outline = false);
  void circle(double cx, double cy, double r, bool outline = false);
  // The band between two circles, filled: an even width at any radius.
  void ring(double cx, double cy, double r_inner, double r_outer);
  // xy holds n points (2n floats). A fan's first point is its hub.
  void triangle_fan(const float* xy, int n);
  void line_strip(const float* xy, int n);
  void line(double x1, double y1, double x2, double y2);

  // Text in the current font, colour, alpha and alignment. "#" breaks a line, "\#" is a literal "#".
  // sep: line spacing in pixels (<0: the font's); max_width: wrap at spaces so no line is wider (<0: none).
  void text(double x, double y, std::string_view s, double xscale = 1, double yscale = 1, double sep = -1,
            double max_width = -1);
  double text_width(std::string_view s, double sep = -1, double max_width = -1);
  double text_height(std::string_view s, double sep = -1, double max_width = -1);

  // Off-screen canvases. They can be lost (as on phones sent to the background): test canvas_exists first.
  int canvas_create(int w, int h);
  bool canvas_exists(int id) const;
  void canvas_free(int id);
  void canvas_target(int id);   // draw into the canvas until canvas_reset_target
  void canvas_reset_target();
  void canvas_clear(Colour c, double alpha);
  // A canvas (and a snapshot) is placed by its top-left corner and turned about it.
  void canvas_draw(int id, double x, double y, double xscale = 1, double yscale = 1, double angle = 0,
                   double alpha = 1);
  void canvas_draw_part(int id, int left, int top, int w, int h, double x, double y);
  void lose_canvases();  // drops every canvas, as the platform may

  // The screen canvas (the view picture). On some devices it can be switched off; drawing then goes straight
  // to the screen, which capture cannot read.
  void set_screen_canvas_enabled(bool on);
  bool screen_canvas_enabled() const;
  bool screen_canvas_exists() const;

  // Captures a rectangle of the picture last drawn (view pixels; the PNG has the picture's own pixels) to a PNG
  // file. False on failure.
  bool save_screen(const std::string& path, int x, int y, int w, int h);
  // Captures the whole picture last drawn, resampled bilinearly to w x h pixels, to a PNG file. False on failure.
  bool save_screen_scaled(const std::string& path, int w, int h);
  // Makes an image (id returned, never a registered id) from a rectangle of the current picture.
  int snapshot_image(int x, int y, int w, int h);
  void snapshot_draw(int id, double x, double y, double alpha);
  void snapshot_free(int id);

  // Colour of one pixel of the picture last drawn (for render tests), at the middle of view pixel (x, y). False
  // outside the view.
  bool read_pixel(int x, int y, Colour& out);
  // The picture last drawn as 0xRRGGBB values, row by row, picture_width() to a row. False when there is none.
  bool read_picture(std::vector<uint32_t>& out);

  // What the renderer keeps between frames (image rasters per scale, prepared copies, text, canvases and
  // snapshots) is held to this many bytes, the least recently used going first.
  void set_render_budget(size_t bytes);
  size_t render_budget() const;
  size_t kept_bytes() const;

  // Counters for tests and benchmarks.
  long long text_renders() const;   // text textures made (cache misses)
  long long text_draws() const;     // calls of text(), drawn or not
  long long image_rasters() const;  // image rasterisations

  // The state the renderers share (gfx_impl.h): named here only so that they can reach it.
  struct Impl;

 private:
  std::unique_ptr<Impl> p_;
};

}  // namespace eng
