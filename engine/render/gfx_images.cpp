// Image assets: SVGs rasterised once per power-of-two scale bucket, PNGs once; drawn scaled, turned and tinted.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "engine/render/gfx_impl.h"
#include "engine/render/renderer.h"

namespace eng {

namespace {

bool ends_with_svg(const std::string& f) {
  if (f.size() < 4) return false;
  std::string_view e(f.data() + f.size() - 4, 4);
  return (e[0] == '.') && (e[1] == 's' || e[1] == 'S') && (e[2] == 'v' || e[2] == 'V') &&
         (e[3] == 'g' || e[3] == 'G');
}

bool readable_file(const std::string& f) {
  struct stat st;
  return !f.empty() && stat(f.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The largest bucket whose raster still fits max_side on the longer side.
int top_bucket(int longer, double max_side) {
  int e = kMinBucket;
  while (e < kMaxBucket && std::ldexp(double(longer), e + 1) <= max_side) ++e;
  return e;
}

}  // namespace

void Gfx::Impl::drop_raster(ImageRec& rec, int slot) {
  if (rec.tex[slot]) SDL_DestroyTexture(rec.tex[slot]);
  if (rec.surf[slot]) SDL_FreeSurface(rec.surf[slot]);
  rec.tex[slot] = nullptr;
  rec.surf[slot] = nullptr;
  image_bytes -= rec.bytes[slot];
  rec.bytes[slot] = 0;
}

void Gfx::Impl::keep_raster(ImageRec& rec, int slot) {
  int w = 0, h = 0;
  if (rec.surf[slot]) {
    w = rec.surf[slot]->w;
    h = rec.surf[slot]->h;
  } else if (rec.tex[slot]) {
    SDL_QueryTexture(rec.tex[slot], nullptr, nullptr, &w, &h);
  }
  image_bytes -= rec.bytes[slot];
  rec.bytes[slot] = size_t(w) * size_t(h) * 4;
  image_bytes += rec.bytes[slot];
  rec.used[slot] = use();
}

void Gfx::Impl::free_image_textures() {
  for (auto& [id, rec] : images)
    for (int i = 0; i < kRasterSlots; ++i) drop_raster(rec, i);
  prepared.clear();
}

void Gfx::register_image(int id, const ImageDesc& desc) {
  Impl& p = *p_;
  auto it = p.images.find(id);
  if (it != p.images.end()) {
    for (int i = 0; i < kRasterSlots; ++i) p.drop_raster(it->second, i);
    p.images.erase(it);
  }
  ImageRec& rec = p.images[id];
  rec.desc = desc;
  rec.svg = ends_with_svg(desc.file);
  rec.serial = p.next_image_serial++;  // prepared copies of an image registered before under this id never match
}

const ImageDesc* Gfx::image_desc(int id) const {
  auto it = p_->images.find(id);
  return it == p_->images.end() ? nullptr : &it->second.desc;
}

SDL_Surface* Gfx::Impl::image_raster(ImageRec& rec, int bucket) {
  const int slot = raster_slot(rec, bucket);
  if (rec.surf[slot]) {
    rec.used[slot] = use();
    return rec.surf[slot];
  }
  int rw = 0, rh = 0;
  if (rec.svg) {
    rw = std::max(1, int(std::lround(std::ldexp(double(rec.desc.width), bucket))));
    rh = std::max(1, int(std::lround(std::ldexp(double(rec.desc.height), bucket))));
    make_room(size_t(rw) * size_t(rh) * 4);
    SDL_RWops* rw_ops = SDL_RWFromFile(rec.desc.file.c_str(), "rb");
    // SDL_image's SVG parser leaks on input that is no SVG at all, so such a file is refused first.
    const ImageLib* img = image_lib();
    SDL_Surface* s = img && rw_ops && img->isSVG(rw_ops) ? img->LoadSizedSVG_RW(rw_ops, rw, rh) : nullptr;
    if (rw_ops) SDL_RWclose(rw_ops);
    rec.surf[slot] = to_argb(s);
  } else {
    make_room(size_t(rec.desc.width) * size_t(rec.desc.height) * 4);
    const ImageLib* img = image_lib();
    rec.surf[slot] = img ? to_argb(img->Load(rec.desc.file.c_str())) : nullptr;
  }
  if (rec.surf[slot]) {
    ++image_rasters;
    keep_raster(rec, slot);
  }
  return rec.surf[slot];
}

ImageRec* Gfx::Impl::usable_image(int id) {
  auto it = images.find(id);
  if (it == images.end() || it->second.failed) return nullptr;
  ImageRec& rec = it->second;
  if (!rec.checked) {
    // Checked once here rather than left to SDL: a missing asset is normal while art is being added.
    rec.checked = true;
    rec.failed = !readable_file(rec.desc.file);
    if (rec.failed) return nullptr;
  }
  if (rec.desc.width <= 0 || rec.desc.height <= 0) {
    // No natural size given: take the file's own, once.
    const ImageLib* img = image_lib();
    SDL_Surface* s = img ? img->Load(rec.desc.file.c_str()) : nullptr;
    if (!s) {
      rec.failed = true;
      return nullptr;
    }
    rec.desc.width = s->w;
    rec.desc.height = s->h;
    SDL_FreeSurface(s);
  }
  return &rec;
}

void Gfx::set_smoothing(int level) {
  Impl& p = *p_;
  if ((level > 0) == (p.smoothing > 0)) {
    p.smoothing = level;
    return;
  }
  p.smoothing = level;
  if (p.r) p.r->smoothing_changed();
  // Copies made the other way, and the last frame's pixels, no longer show what the same draws give now.
  p.prepared.clear();
  redraw_all();
}

int Gfx::smoothing() const { return p_->smoothing; }

int Gfx::Impl::bucket_for(const ImageRec& rec, double xscale, double yscale) const {
  if (!rec.svg) return 0;
  const double need = std::max(std::fabs(xscale), std::fabs(yscale)) * r->raster_need();
  const int bucket = int(std::ceil(std::log2(need) - 1e-9));
  // The cap grows with the pixel scale: the view's size in device pixels grows with it.
  const double max_side = kMaxRasterSide * std::max(1.0, pixel_scale);
  return std::clamp(bucket, kMinBucket, top_bucket(std::max(rec.desc.width, rec.desc.height), max_side));
}

void Gfx::warm_image(int id, double scale) {
  Impl& p = *p_;
  if (!p.ready || scale == 0) return;
  ImageRec* rec = p.usable_image(id);
  if (!rec) return;
  const int bucket = p.bucket_for(*rec, scale * p.pixel_scale, scale * p.pixel_scale);
  p.r->warm_image(*rec, bucket);
}

void Gfx::image(int id, double x, double y, double xscale, double yscale, double angle, Colour tint, double alpha) {
  Impl& p = *p_;
  p.to_target(x, y);
  if (!p.ready || xscale == 0 || yscale == 0 || alpha <= 0) return;
  ImageRec* found = p.usable_image(id);
  if (!found) return;
  ImageRec& rec = *found;
  xscale *= p.pixel_scale;
  yscale *= p.pixel_scale;
  const int bucket = p.bucket_for(rec, xscale, yscale);
  p.r->draw_image(rec, bucket, x, y, xscale, yscale, angle, tint, opacity8(alpha));
}

}  // namespace eng
