// The renderer's byte budget: what it keeps between frames, and the least recently used of it given back first.
#include "engine/render/gfx_impl.h"
#include "engine/render/pixel_pool.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace eng {

size_t Gfx::Impl::kept_bytes() const {
  size_t n = image_bytes + prepared.bytes() + draw_cache.bytes();
  for (const auto& c : canvases) n += c.bytes();
  for (const auto& c : canvas_pool) n += c.bytes();
  for (const auto& s : snapshots) n += s.bytes();
  return n;
}

void Gfx::Impl::make_room(size_t bytes) {
  size_t kept = kept_bytes();
  pool_room(kept, bytes, false);
  while (kept + bytes > budget_now() && evict_oldest()) {
    const size_t now = kept_bytes();
    given_back += kept - now;
    kept = now;
  }
  pool_room(kept, bytes, true);
}

void Gfx::Impl::pool_room(size_t kept, size_t coming, bool settled) {
  if (!pixel_pool_installed()) return;
  // What is evicted to make room for `coming` waits in the pool for it; beyond that the pool holds what the budget
  // leaves unused, so kept and pooled bytes together stay within it, but for a floor of a third of the budget at
  // pixel scale 1 that serves the churn of a full budget. Each megabyte of floor is a megabyte resident: over a
  // million soak frames a third gave 585 faults per 1,000 frames at a 57.7 MB peak, a half 487 at 61.1 MB, three
  // quarters 369 at 64.3 MB (3,344 before the pool). A frame past the budget, once nothing more can be evicted, has
  // the pool hold nothing: it would only raise the peak.
  const size_t budget_left = budget_now() > kept ? budget_now() - kept : 0;
  const bool over = settled && kept + coming > budget_now();
  pixel_pool().set_room(std::max(coming, budget_left), over ? 0 : budget / 3);
}

void Gfx::Impl::trim_heap() {
#ifdef __GLIBC__
  // Smaller pictures live in the heap among everything else; what they leave is handed back to the system in
  // whole pages, now and then, or the process would keep the high-water mark of every page it has shown.
  if (given_back < kTrimAfterBytes) return;
  given_back = 0;
  malloc_trim(0);
#endif
}

bool Gfx::Impl::evict_oldest() {
  // Each kind keeps its own recency; the oldest of their oldest goes. Whatever this frame has used stays: a frame
  // may be drawing from it still.
  enum class Kind { None, Raster, Prepared, Text, Canvas, Pooled };
  Kind kind = Kind::None;
  uint64_t oldest = frame_first_use;
  ImageRec* raster_rec = nullptr;
  int raster_slot_index = 0;
  size_t canvas_index = 0;

  if (const PreparedEntry* e = prepared.oldest(); e && e->last_use < oldest) {
    oldest = e->last_use;
    kind = Kind::Prepared;
  }
  if (const TextEntry* e = draw_cache.oldest(); e && e->last_use < oldest) {
    oldest = e->last_use;
    kind = Kind::Text;
  }
  for (auto& [id, rec] : images)
    for (int i = 0; i < kRasterSlots; ++i)
      if (rec.bytes[i] > 0 && rec.used[i] < oldest) {
        oldest = rec.used[i];
        kind = Kind::Raster;
        raster_rec = &rec;
        raster_slot_index = i;
      }
  // A canvas can be lost at any time, as on phones sent to the background; its owner paints it again.
  for (size_t i = 0; i < canvases.size(); ++i)
    if (canvases[i].last_use < oldest && canvases[i].id != target_canvas) {
      oldest = canvases[i].last_use;
      kind = Kind::Canvas;
      canvas_index = i;
    }
  for (size_t i = 0; i < canvas_pool.size(); ++i)
    if (canvas_pool[i].last_use < oldest) {
      oldest = canvas_pool[i].last_use;
      kind = Kind::Pooled;
      canvas_index = i;
    }

  switch (kind) {
    case Kind::None: return false;
    case Kind::Prepared: prepared.drop_oldest(); break;
    case Kind::Text: draw_cache.drop_oldest(); break;
    case Kind::Raster: drop_raster(*raster_rec, raster_slot_index); break;
    case Kind::Canvas:
      free_slot(canvases[canvas_index]);
      canvases.erase(canvases.begin() + long(canvas_index));
      break;
    case Kind::Pooled:
      free_slot(canvas_pool[canvas_index]);
      canvas_pool.erase(canvas_pool.begin() + long(canvas_index));
      break;
  }
  return true;
}

void Gfx::set_render_budget(size_t bytes) {
  p_->budget = bytes;
  p_->make_room(0);
}

size_t Gfx::render_budget() const { return p_->budget; }

size_t Gfx::kept_bytes() const { return p_->kept_bytes(); }

}  // namespace eng
