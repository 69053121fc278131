// Text: fonts opened lazily with fallback faces, line layout ("#" breaks, wrapping), cached white textures.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/gfx_impl.h"
#include "engine/render/renderer.h"

namespace eng {

namespace {

// Tried in this order, and only after the font's own file is missing or fails to open; the first
// face that opens is used.
const char* const kFallbackFaces[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
};

bool file_exists(const std::string& f) {
  struct stat st;
  return !f.empty() && stat(f.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int measure(TTF_Font* f, const char* s) {
  if (!*s) return 0;
  int w = 0;
  if (font_lib()->SizeUTF8(f, s, &w, nullptr) != 0) return 0;  // a font is open: so is the library
  return w;
}

// Resolves escapes into `plain` (each line NUL-terminated), wraps at spaces where f finds a line wider than
// max_width (when >= 0), measures the lines with `widths`.
void layout(TTF_Font* f, TTF_Font* widths, std::string_view text, double max_width, TextEntry& e) {
  // Offsets into this buffer stand for the lines, so a wrap only has to overwrite a space with a
  // NUL and no text is copied.
  std::string& plain = e.plain;
  plain.clear();
  e.lines.clear();
  e.widest = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // A backslash counts only before "#": the text a\#b#c gives the two lines "a#b" and "c", while
    // any other backslash stays in the text.
    if (c == '\\' && i + 1 < text.size() && text[i + 1] == '#') {
      plain += '#';
      ++i;
    } else {
      plain += c == '#' ? '\0' : c;
    }
  }
  // The closing NUL means the find below always succeeds. It also gives empty text one empty line,
  // and text ending in "#" an empty last line.
  plain += '\0';

  size_t p = 0;
  while (p < plain.size()) {
    size_t q = plain.find('\0', p);
    size_t line_start = p, last_space = std::string::npos;
    if (max_width >= 0) {
      for (size_t k = p; k <= q; ++k) {
        bool at_end = k == q;
        if (!at_end && plain[k] != ' ') continue;
        // A line is measured only once it has an earlier space to break at, so a single word wider
        // than max_width stays whole on its own line.
        if (last_space != std::string::npos && k > line_start) {
          // The text is cut at k just long enough to measure from line_start, then the character
          // is put back.
          char keep = plain[k];
          plain[k] = '\0';
          int w = measure(f, plain.data() + line_start);
          plain[k] = keep;
          if (w > max_width) {
            // The break goes to the space before the word that overflowed. If "aa bb" fits but "aa
            // bb cc" does not, the space at 5 becomes a NUL and the next line starts at 6.
            plain[last_space] = '\0';
            e.lines.push_back({int(line_start), 0, 0});
            line_start = last_space + 1;
          }
        }
        if (!at_end) last_space = k;
      }
    }
    e.lines.push_back({int(line_start), 0, 0});
    p = q + 1;
  }
  for (auto& l : e.lines) {
    l.width = measure(widths, plain.data() + l.offset);
    e.widest = std::max(e.widest, l.width);
  }
}

}  // namespace

uint64_t text_key_hash(int font, double max_width, std::string_view text) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  // Widths are hashed in sixteenths, so 100 and 100.01 both give 1600 and share a hash. The exact
  // comparison in find still tells them apart.
  int64_t mw = max_width < 0 ? -1 : int64_t(std::llround(max_width * 16));
  h ^= uint64_t(uint32_t(font)) * 0x9E3779B97F4A7C15ull;
  h ^= uint64_t(mw) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
  return h;
}

// ---- TextCache ----

TextCache::TextCache(size_t capacity) : entries_(capacity), map_(capacity), order_(capacity) {
  // Room for a usual text up front, so laying out a new one (a clock's next second) allocates nothing.
  for (auto& e : entries_) {
    e.text.reserve(32);
    e.plain.reserve(32);
    e.lines.reserve(4);
  }
  free_.reserve(capacity);
  // Pushed in reverse so that the slots are handed out from 0 upwards.
  for (size_t i = capacity; i-- > 0;) free_.push_back(int(i));
}

TextCache::~TextCache() { clear(); }

// Expects a slot in use: its hash must still be the one it was inserted under, or the wrong map
// entry goes. The strings and lines keep their storage for the next text.
void TextCache::release(int i) {
  TextEntry& e = entries_[i];
  if (e.tex) SDL_DestroyTexture(e.tex);
  if (e.block) SDL_FreeSurface(e.block);
  e.tex = nullptr;
  e.block = nullptr;
  bytes_ -= e.bytes;
  e.bytes = 0;
  e.rendered = false;
  e.used = false;
  order_.unlink(i);
  map_.erase(e.hash);
  free_.push_back(i);
}

// A matching hash is not enough, so font, width and text are compared too. A hit also becomes the
// most recently used entry, which insert evicts last.
TextEntry* TextCache::find(uint64_t hash, int font, double max_width, std::string_view text) {
  const int found = map_.find(hash);
  if (found < 0) return nullptr;
  TextEntry& e = entries_[found];
  if (e.font != font || e.max_width != max_width || std::string_view(e.text) != text) return nullptr;
  order_.touch(found);
  return &e;
}

// The entry returned still holds the plain text and lines of its previous use; layout_entry must
// lay it out before anyone reads them.
TextEntry* TextCache::insert(uint64_t hash, int font, double max_width, std::string_view text) {
  if (entries_.empty()) return nullptr;
  if (const int found = map_.find(hash); found >= 0) release(found);  // a different text with the same hash gives way
  // Releasing the oldest entry puts its slot on the free list, so there is one to take below.
  if (free_.empty()) release(order_.oldest());
  int i = free_.back();
  free_.pop_back();
  TextEntry& e = entries_[i];
  e.hash = hash;
  e.font = font;
  e.max_width = max_width;
  e.text.assign(text.data(), text.size());
  e.used = true;
  map_.insert(hash, i);
  order_.push_front(i);
  return &e;
}

void TextCache::clear() {
  while (order_.oldest() >= 0) release(order_.oldest());
}

void TextCache::drop_font(int font) {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].used && entries_[i].font == font) release(int(i));
}

// ---- fonts ----

void Gfx::Impl::close_drawn_faces() {
  // The drawn face may be the measuring font itself, which must not be closed here: close_fonts
  // closes it afterwards.
  auto close = [](FontSlot& f) {
    if (f.drawn && f.drawn != f.font) font_lib()->CloseFont(f.drawn);
    f.drawn = nullptr;
  };
  for (auto& [id, f] : fonts) close(f);
  close(default_font);
}

TTF_Font* Gfx::Impl::drawn_face(FontSlot& f) {
  if (f.drawn) return f.drawn;
  if (pixel_scale == 1 || f.face.empty()) {
    f.drawn = f.font;
    f.drawn_height = f.height;
    return f.drawn;
  }
  // The point size grows with the pixel scale, so 12 points at a scale of 1.5 opens the face at
  // 18.
  const int size = std::max(1, int(std::lround(std::max(1, f.desc.point_size) * pixel_scale)));
  f.drawn = font_lib()->OpenFont(f.face.c_str(), size);
  if (!f.drawn) f.drawn = f.font;  // enlarged when drawn rather than not drawn at all
  f.drawn_height = f.drawn == f.font ? f.height : font_lib()->FontHeight(f.drawn);
  return f.drawn;
}

void Gfx::Impl::close_fonts() {
  // Goes first, while f.font is still set, because the comparison with it tells a separate face
  // from a shared one.
  close_drawn_faces();
  for (auto& [id, f] : fonts) {
    if (f.font) font_lib()->CloseFont(f.font);
    f.font = nullptr;
    f.tried = false;
  }
  if (default_font.font) font_lib()->CloseFont(default_font.font);
  default_font.font = nullptr;
  default_font.tried = false;
}

void Gfx::Impl::free_text_textures() {
  draw_cache.clear();
  measure_cache.clear();
}

bool Gfx::Impl::start_ttf() {
  if (!ttf_tried) {
    // Set before the attempt, so a failed start is remembered and not repeated at each use.
    ttf_tried = true;
    const FontLib* ttf = font_lib();
    ttf_started = ttf && ttf->Init() == 0;
  }
  return ttf_started;
}

void Gfx::Impl::register_pending_fonts() {
  if (!pending_fonts) return;
  // Moved out and cleared before the call, since register_font comes back here and would otherwise
  // run the registrar again without end.
  const std::function<void()> registrar = std::move(pending_fonts);
  pending_fonts = nullptr;
  registrar();
}

FontSlot* Gfx::Impl::font_slot(int id) {
  register_pending_fonts();
  auto it = fonts.find(id);
  FontSlot& f = it == fonts.end() ? default_font : it->second;
  // The attempt is marked as spent only once the renderer is ready and the library has started, so
  // an earlier call does not leave the slot without a font for good.
  if (!f.tried && ready && start_ttf()) {
    f.tried = true;
    int size = std::max(1, f.desc.point_size);
    const FontLib& ttf = *font_lib();
    if (file_exists(f.desc.file)) f.font = ttf.OpenFont(f.desc.file.c_str(), size);
    // Keeps the path that really opened, so drawn_face enlarges the same face the text was
    // measured with.
    if (f.font) f.face = f.desc.file;
    for (const char* face : kFallbackFaces) {
      if (f.font) break;
      if (file_exists(face)) f.font = ttf.OpenFont(face, size);
      if (f.font) f.face = face;
    }
    if (f.font) {
      f.height = ttf.FontHeight(f.font);
      f.lineskip = std::max(1, ttf.FontLineSkip(f.font));
    }
  }
  return f.font ? &f : nullptr;
}

void Gfx::register_fonts_later(std::function<void()> registrar) { p_->pending_fonts = std::move(registrar); }

void Gfx::register_font(int id, const FontDesc& desc) {
  Impl& p = *p_;
  // Pending registrations run first, so this later one wins when both name the same id.
  p.register_pending_fonts();
  auto it = p.fonts.find(id);
  if (it != p.fonts.end()) {
    if (it->second.drawn && it->second.drawn != it->second.font) font_lib()->CloseFont(it->second.drawn);
    if (it->second.font) font_lib()->CloseFont(it->second.font);
    // Cached entries are keyed by id, not by the open font, and would go on showing the replaced
    // one.
    p.draw_cache.drop_font(id);
    p.measure_cache.drop_font(id);
  }
  FontSlot& f = p.fonts[id];
  f = FontSlot{};
  f.desc = desc;
}

// Lines are wrapped with f.font whichever cache is used, so drawn text breaks where text_width and
// text_height said it would; only the widths come from the face passed in.
TextEntry* Gfx::Impl::layout_entry(TextCache& cache, FontSlot& f, TTF_Font* widths, int line_h, std::string_view s,
                                   double max_width) {
  // find compares widths exactly, so every "no wrapping" value has to become the same one.
  if (max_width < 0) max_width = -1;
  uint64_t h = text_key_hash(font, max_width, s);
  TextEntry* e = cache.find(h, font, max_width, s);
  if (!e) {
    e = cache.insert(h, font, max_width, s);
    if (!e) return nullptr;
    layout(f.font, widths, s, max_width, *e);
    e->line_h = line_h;
    e->serial = next_text_serial++ & ~kTextSource;
  }
  e->last_use = use();
  return e;
}

void Gfx::Impl::render_entry(TTF_Font* face, TextEntry& e) {
  // Set even when there turns out to be nothing to draw, so an empty or failed text is not
  // rendered again at each draw.
  e.rendered = true;
  ++text_renders;
  if (e.widest <= 0 || e.lines.empty()) return;
  const SDL_Color white{255, 255, 255, 255};
  std::vector<SDL_Surface*> strips(e.lines.size(), nullptr);
  int tex_w = 1;
  for (size_t i = 0; i < e.lines.size(); ++i) {
    const char* s = e.plain.data() + e.lines[i].offset;
    if (*s) strips[i] = font_lib()->RenderUTF8_Blended(face, s, white);
    if (strips[i]) tex_w = std::max(tex_w, strips[i]->w);
  }
  // Lines are stacked at the face's height; the spacing is applied when drawing, so one texture serves every sep.
  const size_t bytes = size_t(tex_w) * e.lines.size() * size_t(e.line_h) * 4;
  make_room(bytes);
  SDL_Surface* block =
      SDL_CreateRGBSurfaceWithFormat(0, tex_w, int(e.lines.size()) * e.line_h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (block) SDL_FillRect(block, nullptr, 0);
  for (size_t i = 0; i < strips.size(); ++i) {
    SDL_Surface* line = strips[i];
    if (!line) continue;
    if (block) {
      // Copies the glyphs' alpha unchanged. Blending onto the cleared block would darken their
      // soft white edges.
      SDL_SetSurfaceBlendMode(line, SDL_BLENDMODE_NONE);
      // A line taller than line_h is cut off so that it cannot run into the strip below.
      SDL_Rect dst{0, int(i) * e.line_h, line->w, std::min(line->h, e.line_h)};
      SDL_Rect src{0, 0, dst.w, dst.h};
      SDL_BlitSurface(line, &src, block, &dst);
      e.lines[i].tex_w = line->w;
    }
    SDL_FreeSurface(line);
  }
  if (block) r->keep_text(e, block, bytes);
}

void Gfx::text(double x, double y, std::string_view s, double xscale, double yscale, double sep, double max_width) {
  Impl& p = *p_;
  p.to_target(x, y);
  ++p.text_draws;
  if (!p.ready || s.empty() || xscale == 0 || yscale == 0 || p.alpha <= 0) return;
  FontSlot* f = p.font_slot(p.font);
  if (!f) return;
  TTF_Font* face = p.drawn_face(*f);
  TextEntry* e = p.layout_entry(p.draw_cache, *f, face, f->drawn_height, s, max_width);
  if (!e) return;
  if (!e->rendered) p.render_entry(face, *e);
  if (!p.r->text_ready(*e)) return;

  // Lines lie where the game measured them (text_height), in device pixels.
  const double step = (sep < 0 ? f->lineskip : sep) * std::fabs(yscale) * p.pixel_scale;
  // Without a face at the pixel scale the measuring face's lines are enlarged to it.
  const double fit = face == f->font ? p.pixel_scale : 1;
  // With a pixel scale of 2 and an xscale of 1, the measuring face is stretched by 2, while a face
  // opened for that scale is drawn at 1.
  const double ax = std::fabs(xscale) * fit, ay = std::fabs(yscale) * fit;
  const double block_h = step * double(e->lines.size());
  double top = y;
  // Three lines with a step of 20 make a block of 60: for y = 100 the top is 70 when centred and
  // 40 when bottom-aligned.
  if (p.valign == VAlign::Middle) top = y - block_h / 2;
  if (p.valign == VAlign::Bottom) top = y - block_h;
  // The scales' signs survive only here, as ax and ay are absolute values.
  const int flip = (xscale < 0 ? SDL_FLIP_HORIZONTAL : 0) | (yscale < 0 ? SDL_FLIP_VERTICAL : 0);
  p.r->draw_text(*e, x, top, step, ax, ay, flip, p.alpha8());
}

double Gfx::text_width(std::string_view s, double /*sep*/, double max_width) {
  Impl& p = *p_;
  FontSlot* f = p.font_slot(p.font);
  if (!f) return 0;
  TextEntry* e = p.layout_entry(p.measure_cache, *f, f->font, f->height, s, max_width);
  return e ? e->widest : 0;
}

double Gfx::text_height(std::string_view s, double sep, double max_width) {
  Impl& p = *p_;
  FontSlot* f = p.font_slot(p.font);
  if (!f) return 0;
  TextEntry* e = p.layout_entry(p.measure_cache, *f, f->font, f->height, s, max_width);
  if (!e) return 0;
  // Empty lines count as well, so "a#" with a sep of 20 is 40 high. A negative sep means the
  // font's own line spacing.
  return (sep < 0 ? f->lineskip : sep) * double(e->lines.size());
}

}  // namespace eng
