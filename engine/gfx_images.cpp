// Image assets: SVGs rasterised once per power-of-two scale bucket, PNGs once; drawn scaled, turned and tinted.
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "engine/gfx_impl.h"

namespace eng {

namespace {

// Keeps a record per image id and draws it, loading textures at the first draw that needs them
// rather than at registration. Gfx::image fills in a missing size, picks the SVG bucket or the
// single bitmap texture, then tints it and draws it centred on the given point. A failed load
// marks the record, and later draws of that id return early until it is registered again.
bool ends_with_svg(const std::string& f) {
  if (f.size() < 4) return false;
  std::string_view e(f.data() + f.size() - 4, 4);
  return (e[0] == '.') && (e[1] == 's' || e[1] == 'S') && (e[2] == 'v' || e[2] == 'V') &&
         (e[3] == 'g' || e[3] == 'G');
}

// Takes ownership of the surface and frees it even when no texture can be made. Null passes
// through, so a loader's result can be handed in unchecked.
SDL_Texture* to_texture(SDL_Renderer* r, SDL_Surface* s) {
  if (!s) return nullptr;
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
  SDL_FreeSurface(s);
  if (!t) return nullptr;
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  return t;
}

// The largest bucket whose raster still fits kMaxRasterSide on the longer side.
int top_bucket(int longer) {
  // Bucket e means a raster of 2^e times the natural size. The search starts at the smallest
  // bucket, which is thus the answer even for an image too large for the limit there.
  int e = kMinBucket;
  while (e < kMaxBucket && std::ldexp(double(longer), e + 1) <= kMaxRasterSide) ++e;
  return e;
}

}  // namespace

// The records stay and their pointers become null, so the next draw makes the textures again.
void Gfx::Impl::free_image_textures() {
  for (auto& [id, rec] : images) {
    for (auto*& t : rec.bucket) {
      if (t) SDL_DestroyTexture(t);
      t = nullptr;
    }
    if (rec.bitmap) SDL_DestroyTexture(rec.bitmap);
    rec.bitmap = nullptr;
  }
}

void Gfx::register_image(int id, const ImageDesc& desc) {
  Impl& p = *p_;
  auto it = p.images.find(id);
  if (it != p.images.end()) {
    for (auto* t : it->second.bucket)
      if (t) SDL_DestroyTexture(t);
    if (it->second.bitmap) SDL_DestroyTexture(it->second.bitmap);
    p.images.erase(it);
  }
  ImageRec& rec = p.images[id];
  rec.desc = desc;
  rec.svg = ends_with_svg(desc.file);
}

// The pointer leads into the record, so it goes stale when the id is registered again. A size left
// out at registration reads as given until the first draw fills it in.
const ImageDesc* Gfx::image_desc(int id) const {
  auto it = p_->images.find(id);
  return it == p_->images.end() ? nullptr : &it->second.desc;
}

void Gfx::image(int id, double x, double y, double xscale, double yscale, double angle, Colour tint, double alpha) {
  Impl& p = *p_;
  if (!p.renderer || xscale == 0 || yscale == 0 || alpha <= 0) return;
  auto it = p.images.find(id);
  if (it == p.images.end() || it->second.failed) return;
  ImageRec& rec = it->second;

  if (rec.desc.width <= 0 || rec.desc.height <= 0) {
    // No natural size given: take the file's own, once.
    SDL_Surface* s = IMG_Load(rec.desc.file.c_str());
    if (!s) {
      rec.failed = true;
      return;
    }
    rec.desc.width = s->w;
    rec.desc.height = s->h;
    SDL_FreeSurface(s);
  }
  const double w = rec.desc.width * std::fabs(xscale), h = rec.desc.height * std::fabs(yscale);

  SDL_Texture* tex = nullptr;
  if (rec.svg) {
    // The larger factor decides, so neither axis is drawn from too coarse a raster.
    double need = std::max(std::fabs(xscale), std::fabs(yscale));
    if (!p.headless && !p.screen_enabled && p.target_canvas < 0)
      need *= std::max(double(p.win_w) / p.view_w, double(p.win_h) / p.view_h);
    // Rounds up, so the raster is shrunk rather than enlarged where the limits allow: a need of
    // 1.5 gives bucket 1, twice the natural size. The small subtraction keeps rounding noise at
    // exactly 2 from reaching bucket 2.
    int e = int(std::ceil(std::log2(need) - 1e-9));
    e = std::clamp(e, kMinBucket, top_bucket(std::max(rec.desc.width, rec.desc.height)));
    SDL_Texture*& slot = rec.bucket[e - kMinBucket];
    if (!slot) {
      int rw = std::max(1, int(std::lround(std::ldexp(double(rec.desc.width), e))));
      int rh = std::max(1, int(std::lround(std::ldexp(double(rec.desc.height), e))));
      SDL_RWops* rw_ops = SDL_RWFromFile(rec.desc.file.c_str(), "rb");
      SDL_Surface* s = rw_ops ? IMG_LoadSizedSVG_RW(rw_ops, rw, rh) : nullptr;
      if (rw_ops) SDL_RWclose(rw_ops);
      slot = to_texture(p.renderer, s);
      if (!slot) {
        rec.failed = true;
        return;
      }
      ++p.image_rasters;
    }
    tex = slot;
  } else {
    if (!rec.bitmap) {
      rec.bitmap = to_texture(p.renderer, IMG_Load(rec.desc.file.c_str()));
      if (!rec.bitmap) {
        rec.failed = true;
        return;
      }
      ++p.image_rasters;
    }
    tex = rec.bitmap;
  }

  // Colour and alpha modulation stay on the texture, which other draws of this image share, so
  // both are set before each draw.
  SDL_SetTextureColorMod(tex, tint.r, tint.g, tint.b);
  SDL_SetTextureAlphaMod(tex, Uint8(std::lround(std::clamp(alpha, 0.0, 1.0) * 255)));
  SDL_FRect dst{float(x - w / 2), float(y - h / 2), float(w), float(h)};
  int flip = (xscale < 0 ? SDL_FLIP_HORIZONTAL : 0) | (yscale < 0 ? SDL_FLIP_VERTICAL : 0);
  if (angle == 0 && flip == 0)
    SDL_RenderCopyF(p.renderer, tex, nullptr, &dst);
  else  // SDL turns clockwise on screen; our angles turn counterclockwise
    SDL_RenderCopyExF(p.renderer, tex, nullptr, &dst, -angle, nullptr, SDL_RendererFlip(flip));
}

}  // namespace eng
