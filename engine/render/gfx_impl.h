// Private state of the renderer, shared by the gfx*.cpp files and the renderers; nothing outside the engine includes
// it.
#pragma once
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/frame_list.h"
#include "engine/render/gfx.h"
#include "engine/core/hash_index.h"
#include "engine/core/lru_order.h"
#include "engine/render/render_libs.h"

namespace eng {

class Renderer;

// Scale buckets of a rasterised image: 2^kMinBucket ... 2^kMaxBucket times its natural size.
constexpr int kMinBucket = -3;
constexpr int kMaxBucket = 7;
constexpr int kBucketCount = kMaxBucket - kMinBucket + 1;
// px. Past the view's size a bigger bucket shows no more detail, yet costs a whole frame or more to rasterise.
constexpr int kMaxRasterSide = 1024;

// An SVG's rasters, one per scale bucket; a PNG has one raster, drawn scaled, in the last slot.
constexpr int kRasterSlots = kBucketCount + 1;
constexpr int kBitmapSlot = kBucketCount;

struct ImageRec {
  ImageDesc desc;
  bool svg = false;
  bool checked = false;              // the file was looked for
  bool failed = false;               // the file could not be read: never tried again
  SDL_Texture* tex[kRasterSlots] = {};
  // The software path keeps the rasters as ARGB surfaces and draws prepared copies of them instead.
  SDL_Surface* surf[kRasterSlots] = {};
  size_t bytes[kRasterSlots] = {};
  uint64_t used[kRasterSlots] = {};  // the renderer's use count when last drawn
  uint32_t serial = 0;
};

struct FontSlot {
  FontDesc desc;
  TTF_Font* font = nullptr;
  bool tried = false;  // opened lazily, once
  int height = 0;      // px of one rendered line
  int lineskip = 0;    // the face's own line spacing
  std::string face;    // the file opened
  // The same face at the renderer's pixel scale, for drawing (the one above measures); the one above at scale 1.
  TTF_Font* drawn = nullptr;
  int drawn_height = 0;
};

// One line of a laid-out text: its bytes start at `offset` in the entry's `plain` and end at a NUL.
struct TextLine {
  int offset = 0;
  int width = 0;  // measured advance, used for alignment
  int tex_w = 0;  // width of its strip in the texture
};

struct TextEntry {
  uint64_t hash = 0;
  int font = 0;
  double max_width = -1;
  std::string text;   // the key's text, compared on a hit
  std::string plain;  // escapes resolved, one NUL-terminated run per line
  std::vector<TextLine> lines;
  int widest = 0;
  int line_h = 0;
  SDL_Texture* tex = nullptr;
  SDL_Surface* block = nullptr;  // the software path's white lines, prepared per colour when drawn
  size_t bytes = 0;              // of the texture or the block
  uint64_t last_use = 0;         // the renderer's use count when last drawn
  uint32_t serial = 0;           // new for every layout, so prepared copies of an evicted entry never match
  bool rendered = false;
  bool used = false;
};

// A bounded least-recently-used cache of laid-out (and optionally rendered) texts. Lookups do not allocate.
class TextCache {
 public:
  explicit TextCache(size_t capacity);
  ~TextCache();
  TextEntry* find(uint64_t hash, int font, double max_width, std::string_view text);
  // An entry for the key, emptied (an evicted entry's texture is destroyed); the caller fills it.
  TextEntry* insert(uint64_t hash, int font, double max_width, std::string_view text);
  void clear();
  void drop_font(int font);
  size_t size() const { return map_.size(); }
  // Bytes of the rendered texts it holds (the caller counts them in as it renders).
  size_t bytes() const { return bytes_; }
  void add_bytes(TextEntry& e, size_t n) {
    e.bytes = n;
    bytes_ += n;
  }
  // The least recently used entry, nullptr when empty; dropping it frees its pixels.
  const TextEntry* oldest() const { return order_.oldest() < 0 ? nullptr : &entries_[size_t(order_.oldest())]; }
  void drop_oldest() { release(order_.oldest()); }

 private:
  void release(int i);
  size_t bytes_ = 0;
  std::vector<TextEntry> entries_;
  HashIndex map_;
  LruOrder order_;
  std::vector<int> free_;
};

uint64_t text_key_hash(int font, double max_width, std::string_view text);

// What a prepared copy was made from and how: the source, its size on screen, turn, mirroring, tint and opacity.
struct PreparedKey {
  uint32_t source = 0;  // an image id, or a text entry's serial with kTextSource set
  uint32_t version = 0;  // the image's scale bucket
  int w = 0, h = 0;
  int angle_q = 0;  // quarter degrees in [0, 1440)
  uint8_t flip = 0;
  Colour tint;
  uint8_t alpha = 255;
  bool operator==(const PreparedKey&) const = default;
};
constexpr uint32_t kTextSource = 0x80000000u;

// An opacity (clamped to 0..1) as 0..255.
inline uint8_t opacity8(double a) { return uint8_t(std::lround(std::clamp(a, 0.0, 1.0) * 255)); }

// A counterclockwise turn in degrees as quarter degrees in [0, 1440), as prepared copies are keyed.
inline int quarter_degrees(double angle) {
  double turn = std::fmod(angle, 360.0);
  if (turn < 0) turn += 360;
  return int(std::lround(turn * 4)) % 1440;
}
constexpr uint32_t kCanvasSource = 0x40000000u;  // a canvas's id; its version is the key's version

struct PreparedEntry {
  PreparedKey key;
  uint64_t hash = 0;
  SDL_Surface* surf = nullptr;
  int w = 0, h = 0;  // the surface's size: the turned image's bounding box
  uint64_t last_use = 0;  // the renderer's use count when last drawn
};

// Resampling, tinting and fading cost far more per pixel than a 1:1 blend, so the software path prepares each such
// draw once into a surface of its own and then blends that plainly. It holds a fixed number of copies, least
// recently used going first; their bytes count in the renderer's budget.
// A prepared copy bigger than this is not kept: it would push most others out of the cache.
constexpr size_t kMaxKeptPixels = 1u << 18;

class PreparedCache {
 public:
  explicit PreparedCache(size_t max_entries);
  ~PreparedCache();
  PreparedEntry* find(const PreparedKey& k, uint64_t hash);
  // Takes ownership of surf.
  PreparedEntry* insert(const PreparedKey& k, uint64_t hash, SDL_Surface* surf);
  void clear();
  size_t bytes() const { return bytes_; }
  // The least recently used copy, nullptr when empty.
  const PreparedEntry* oldest() const { return order_.oldest() < 0 ? nullptr : &entries_[size_t(order_.oldest())]; }
  void drop_oldest() { release(order_.oldest()); }

 private:
  void release(int i);
  std::vector<PreparedEntry> entries_;
  HashIndex map_;
  LruOrder order_;
  std::vector<int> free_;
  size_t bytes_ = 0;
};

uint64_t prepared_hash(const PreparedKey& k);

// src (ARGB8888) drawn at w x h, mirrored, then turned counterclockwise by angle degrees, multiplied by the tint
// and faded by alpha (0-255), resampled bilinearly into a new ARGB8888 surface of the turned bounding box; or of the
// part of that box given (its own coordinates), for a draw mostly off the target.
// Without smooth, each pixel takes the one texel nearest to it.
SDL_Surface* prepare_surface(SDL_Surface* src, int w, int h, double angle, bool flip_x, bool flip_y, Colour tint,
                             uint8_t alpha, const SDL_Rect* part = nullptr, bool smooth = true);
// The same resampling blended straight onto dst: the part of the turned box given (its own coordinates, inside
// the box) with its top-left corner at (x, y), the caller having clipped it to dst's clip rectangle. Pixel for
// pixel what blitting prepare_surface's copy of that part would give, without the copy.
void resample_onto(SDL_Surface* dst, SDL_Surface* src, int w, int h, double angle, bool flip_x, bool flip_y,
                   Colour tint, uint8_t alpha, const SDL_Rect& part, int x, int y, bool smooth = true);
// Upright rows four pixels at a time where the build has SSE2 (SIMD128 in the browser), or all by the scalar path:
// the same pixels either way; the switch is for tests and benchmarks.
void set_resample_vectors(bool on);
// The size of that bounding box.
void turned_size(int w, int h, double angle, int& W, int& H);
// A surface converted to ARGB8888 (src is freed), or nullptr.
SDL_Surface* to_argb(SDL_Surface* src);

// A line a view pixel wide at pixel scale k out of one-pixel lines: draw(x1, y1, x2, y2) for each strand, side by
// side across the run of the line between the two points (device pixels).
template <class Draw>
void line_strands(double k, float x1, float y1, float x2, float y2, Draw&& draw) {
  const int strands = std::max(1, int(std::lround(k)));
  const bool steep = std::fabs(y2 - y1) > std::fabs(x2 - x1);
  for (int i = 0; i < strands; ++i) {
    const float d = float(i) - float(strands - 1) / 2;
    draw(x1 + (steep ? d : 0), y1 + (steep ? 0 : d), x2 + (steep ? d : 0), y2 + (steep ? 0 : d));
  }
}

// A canvas or snapshot holds a texture through an SDL renderer, a surface on the software path.
struct CanvasSlot {
  int id = -1;
  SDL_Texture* tex = nullptr;
  SDL_Surface* surf = nullptr;
  int w = 0, h = 0;
  uint64_t version = 0;  // new on every write into the surface
  bool pending = false;  // drawn onto the screen this frame: copied aside before the next write
  PreparedKey last_turn;  // how it was last drawn scaled or turned
  uint64_t last_use = 0;  // the renderer's use count when last asked for, drawn into or drawn
  bool shares_pixels = false;  // a snapshot holding the same surface as one taken before it: counted there
  size_t bytes() const { return shares_pixels ? 0 : size_t(w) * size_t(h) * 4; }
};
using SnapshotSlot = CanvasSlot;
void free_slot(CanvasSlot& c);

// Set from SDL's event watch (a lost GPU device or lost render targets), acted on at the next frame start.
struct RenderResets {
  std::atomic<bool> targets{false};
  std::atomic<bool> device{false};
  std::atomic<bool> expose{false};  // the window must be shown whole again (exposed, resized, restored)
};

// What the renderers share: the window, sizes, the drawing state, the caches and their budget. The drawing itself is
// the renderer's (renderer.h), chosen once in init.
struct Gfx::Impl {
  bool headless = true;  // no window: only Gfx::headless() and init's choice of renderer read it
  std::unique_ptr<Renderer> r;  // nullptr until init and after shutdown
  bool ready = false;
  bool video_started = false;
  bool ttf_started = false;  // TTF_Init done, at the first text
  bool ttf_tried = false;
  bool start_ttf();
  SDL_Window* window = nullptr;
  bool screen_enabled = true;
  int view_w = 640, view_h = 960;
  // Device pixels per view pixel: everything is drawn at the size it is shown, so the picture and every canvas are
  // this much larger than the view pixels asked for. The game measures and lays out
  // in view pixels only. A window sets it from its picture's size at each frame start unless a caller fixed it.
  double pixel_scale = 1;
  double scale_wanted = 1;
  bool scale_fixed = false;
  int pic_w() const { return std::max(1, int(std::lround(view_w * pixel_scale))); }
  int pic_h() const { return std::max(1, int(std::lround(view_h * pixel_scale))); }
  // A length in view pixels as whole device pixels.
  int dev(double v) const { return int(std::lround(v * pixel_scale)); }
  // Takes scale_wanted: what was made at the old scale goes (owners repaint lost canvases), the picture is made anew.
  void apply_pixel_scale();
  // The budget grows with the pixel scale, not its square: at scale 2 twice the bytes keep the main page's pictures
  // without redoing them (95 MB resident for a 1280 x 1920 picture against 133 MB at four times), and four times
  // bought no frame time a player sees.
  size_t budget_now() const {
    return pixel_scale > 1 ? size_t(double(budget) * pixel_scale) : budget;
  }
  int win_w = 640, win_h = 960;
  double density = 1;
  WindowMemory window_last;     // the previous run's window, for the requests of this one
  int asked_w = 0, asked_h = 0;  // the game's last request, in layout pixels
  bool fullscreen = false;
  WindowMemory before_full;  // the windowed size to come back to from full screen
  bool leaving_full = false;  // until the window system reports that size again
  bool has_icon = false;
  std::string icon_file;  // read into the window's icon by show_window_icon
  int disp_w = 0, disp_h = 0;
  // In a browser's page the window is the page's viewport: only the page sizes it (window_resized).
  bool sized_by_page = false;

  int target_canvas = -1;  // canvas drawn into, -1: the screen
  double cam_x = 0, cam_y = 0;  // the view's place in the scene; drawing into a canvas ignores it
  double ox() const { return target_canvas < 0 ? cam_x : 0; }
  double oy() const { return target_canvas < 0 ? cam_y : 0; }
  // A point in the scene as the target's device pixels: shifted by the camera (onto the screen), then scaled.
  void to_target(double& x, double& y) const {
    x = (x - ox()) * pixel_scale;
    y = (y - oy()) * pixel_scale;
  }

  int smoothing = 0;  // images scaled and turned: 0 nearest texel, above 0 bilinear
  // Whether a prepared copy is resampled bilinearly: images follow the smoothing level, texts and canvases never
  // lose theirs.
  bool smooth_for(const PreparedKey& k) const { return smoothing > 0 || (k.source & (kTextSource | kCanvasSource)); }

  Colour colour = c_white;
  double alpha = 1;
  int font = -1;
  HAlign halign = HAlign::Left;
  VAlign valign = VAlign::Top;

  // Everything below that the renderer keeps (image rasters, prepared copies, rendered text, canvases, freed
  // canvases kept for reuse, snapshots) shares this byte budget: past it, the least recently used that can be made
  // again goes. What the current frame has used stays, so a frame is never drawn short; the budget is then passed
  // until a later frame can give room back. Snapshots are held for their owners and only counted.
  size_t budget = kDefaultRenderBudget;
  uint64_t use_count = 0;    // counts every use of something kept: its recency
  uint64_t frame_first_use = 0;  // use_count when this frame began
  uint64_t use() { return ++use_count; }
  size_t image_bytes = 0;
  size_t kept_bytes() const;
  // Frees least recently used things until `bytes` more fit in the budget (or nothing more may go).
  void make_room(size_t bytes);
  bool evict_oldest();  // false when nothing may go
  // Tells the pixel pool what it may hold: what `kept` bytes leave of the budget, or at least `coming`; settled:
  // nothing more could be evicted.
  void pool_room(size_t kept, size_t coming, bool settled = true);
  size_t given_back = 0;  // bytes evicted since the heap was last trimmed
  static constexpr size_t kTrimAfterBytes = size_t(4) << 20;
  void trim_heap();
  void drop_raster(ImageRec& rec, int slot);
  void keep_raster(ImageRec& rec, int slot);  // counts a new raster in

  std::unordered_map<int, ImageRec> images;
  long long image_rasters = 0;
  uint32_t next_image_serial = 1;

  std::unordered_map<int, FontSlot> fonts;
  std::function<void()> pending_fonts;  // register_fonts_later's registrar, until it runs
  void register_pending_fonts();
  FontSlot default_font;  // for ids nobody registered
  TextCache draw_cache{512};
  TextCache measure_cache{1024};
  uint32_t next_text_serial = 1;
  PreparedCache prepared{512};
  long long text_renders = 0;
  long long text_draws = 0;

  std::vector<CanvasSlot> canvases;
  std::vector<CanvasSlot> canvas_pool;  // freed textures kept for the next canvas of the same size
  int next_canvas = 1;
  std::vector<SnapshotSlot> snapshots;
  int next_snapshot = 1 << 24;
  // Counts changes of the picture; snapshots of one rectangle with no change between them share their pixels
  // (transitions queued on one another all take theirs in the same frame).
  uint64_t screen_changes = 0;
  struct {
    uint64_t changes = 0;
    SDL_Rect rect{};
    int id = -1;
  } last_snapshot;
  int new_snapshot_id();

  std::vector<SDL_Vertex> verts;
  std::vector<SDL_FPoint> points;

  RenderResets resets;

  // The renderer's own, for the many callers that may come before init or after shutdown (no renderer: nothing).
  void apply_target();
  bool make_screen_canvas();
  SDL_Surface* read_screen(int x, int y, int w, int h);
  SDL_Surface* held_picture();
  // Asked at every draw: kept inline.
  CanvasSlot* canvas_slot(int id) {  // nullptr when there is none (any more)
    for (auto& c : canvases)
      if (c.id == id) return &c;
    return nullptr;
  }
  CanvasSlot* target_slot() { return target_canvas < 0 ? nullptr : canvas_slot(target_canvas); }
  // A rectangle of view pixels as device pixels.
  SDL_Rect device_rect(int x, int y, int w, int h) const;

  void free_image_textures();
  void free_text_textures();
  void free_canvases();
  void free_snapshots();
  void close_fonts();

  FontSlot* font_slot(int id);
  // The face that draws: the measuring one at scale 1, else one opened at the scaled size (nullptr: none).
  TTF_Font* drawn_face(FontSlot& f);
  void close_drawn_faces();
  // Lines break where the measuring face breaks them; widths come from `widths` (the drawing face when drawn).
  TextEntry* layout_entry(TextCache& cache, FontSlot& f, TTF_Font* widths, int line_h, std::string_view s,
                          double max_width);
  void render_entry(TTF_Font* face, TextEntry& e);
  // The raster for the draw (a scale bucket of an SVG, or the PNG) as a surface; nullptr when it cannot be read.
  SDL_Surface* image_raster(ImageRec& rec, int bucket);
  int raster_slot(const ImageRec& rec, int bucket) const { return rec.svg ? bucket - kMinBucket : kBitmapSlot; }
  ImageRec* usable_image(int id);  // nullptr when unknown or its file is missing or broken
  int bucket_for(const ImageRec& rec, double xscale, double yscale) const;
  // The prepared copy for the key, made from src on a miss; nullptr when it cannot be made.
  PreparedEntry* prepared_copy(const PreparedKey& k, SDL_Surface* src, double angle);

  // The current colour and alpha for a shape's vertices.
  SDL_Color vertex_colour() const;
  uint8_t alpha8() const;
  void draw_points();  // the renderer's lines over `points`
};

}  // namespace eng
