// The page around the game in a browser (web/tollix-page.js is its other half): the page's events come in through
// the exported functions below, queued until the next frame; the game's text field, its shares and the keeping
// of the storage folder go out through Module.tollixPage.
#include <emscripten/emscripten.h>

#include <cmath>
#include <string>

#include "engine/core/runtime.h"
#include "engine/platform/page.h"
#include "engine/platform/page_input.h"
#include "engine/storage/storage.h"

// engine/platform/page_web.js: calling it keeps what SDL's JavaScript needs in the link.
extern "C" void tollix_page_link();

namespace eng {

namespace {

Runtime* g_runtime = nullptr;  // the page's run, for its tests' look at the state

// Filled by the page from before main() runs (its viewport comes first).
PageInput& queue() {
  static PageInput q;
  return q;
}

bool in_a_page() {
  return EM_ASM_INT({ return typeof document !== 'undefined' && typeof Module.tollixPage === 'object' ? 1 : 0; });
}

// 0: the page's origin; 1: how it can share ("web_share" or "download").
std::string page_text(int which) {
  std::string out(size_t(EM_ASM_INT({ return lengthBytesUTF8(Module.tollixPage.text($0)); }, which)), '\0');
  EM_ASM({ stringToUTF8(Module.tollixPage.text($0), $1, $2); }, which, out.data(), int(out.size()) + 1);
  return out;
}

}  // namespace

struct Page::Impl {
  Runtime& rt;
  bool active = false;
  unsigned long long kept = 0;
  // The text field as last placed, so the page is told only of changes.
  bool field_shown = false;
  int field_open = 0;
  int fx = 0, fy = 0, fw = 0, fh = 0;
  std::string field_text;

  explicit Impl(Runtime& r) : rt(r) {}

  void apply(const PageFrame& f, std::vector<InputEvent>* input) {
    Gfx& gfx = rt.gfx;
    if (f.resized) {
      const int w = std::max(1, int(std::lround(f.css_w * f.ratio)));
      const int h = std::max(1, int(std::lround(f.css_h * f.ratio)));
      // The display is the viewport: a phone's view takes its shape and turns with it, a computer's fits in it.
      rt.device.display_w = w;
      rt.device.display_h = h;
      rt.device.orientation = w > h ? 0 : 1;
      gfx.set_display_size(w, h);
      gfx.window_resized(w, h);
    }
    if (f.visible >= 0) {
      rt.device.paused = f.visible == 0;
      if (f.visible == 0) keep();  // a hidden page may be closed without another word
    }
    if (!input) return;
    for (InputEvent e : f.input) {
      if (e.type == InputType::Press || e.type == InputType::Move || e.type == InputType::Release)
        gfx.window_to_view(e.x, e.y, e.x, e.y);
      input->push_back(std::move(e));
    }
  }

  void keep() {
    kept = storage_changes();
    EM_ASM({ Module.tollixPage.keep(); });
  }

  // The keyboard's box as CSS pixels of the page, for the page's own text field over it.
  void place_field() {
    Keyboard& kb = rt.keyboard;
    Keyboard::Place f;
    const bool offered = kb.take_place(f);
    // 2: the box is open and owns the keys; 1: the focus ring rests on the closed box, so text typed opens it
    // and the other keys (Tab, arrows, Escape) are the game's, as on the desktop; 0: no text is wanted.
    const int open = !offered || !kb.wants_text() ? 0 : kb.visible() ? 2 : 1;
    int x = 0, y = 0, w = 0, h = 0;
    if (offered) {
      const PixelRect pic = rt.gfx.picture_rect();
      const double k = double(pic.w) / std::max(1, rt.gfx.view_width()) / queue().ratio();
      const double ox = pic.x / queue().ratio(), oy = pic.y / queue().ratio();
      x = int(std::lround(ox + f.x * k));
      y = int(std::lround(oy + f.y * k));
      w = int(std::lround(f.w * k));
      h = int(std::lround(f.h * k));
    }
    if (offered == field_shown && open == field_open && x == fx && y == fy && w == fw && h == fh &&
        (!open || kb.text() == field_text))
      return;
    field_shown = offered;
    field_open = open;
    fx = x, fy = y, fw = w, fh = h;
    field_text = kb.text();
    EM_ASM({ Module.tollixPage.field($0, $1, $2, $3, $4, $5, UTF8ToString($6)); }, offered, open, x, y, w, h,
           field_text.c_str());
  }
};

Page::Page(Runtime& rt) : p_(std::make_unique<Impl>(rt)) {
  tollix_page_link();
  Impl& p = *p_;
  p.active = !rt.gfx.headless() && in_a_page();
  if (!p.active) return;
  g_runtime = &rt;
  rt.gfx.set_sized_by_page(true);
  rt.device.page_origin = page_text(0);
  if (rt.device.platform == Platform::Web)
    rt.device.caps.share = page_text(1) == "web_share" ? ShareKind::WebShare : ShareKind::Download;
  rt.platform.share().to_page = [](const std::string& png, const std::string& text) {
    EM_ASM({ Module.tollixPage.share(HEAPU8.slice($0, $0 + $1), UTF8ToString($2)); }, png.data(), png.size(),
           text.c_str());
  };
  // What the page said before the game started (its viewport) holds from the first frame on.
  p.apply(queue().take(""), nullptr);
  p.kept = storage_changes();
}

Page::~Page() {
  if (g_runtime == &p_->rt) g_runtime = nullptr;
}

bool Page::active() const { return p_->active; }

void Page::before_frame(std::vector<InputEvent>& input) {
  if (!p_->active) return;
  p_->apply(queue().take(p_->rt.keyboard.text()), &input);
}

void Page::after_frame() {
  Impl& p = *p_;
  if (!p.active) return;
  p.place_field();
  // At most one keeping a frame, and only when a store file changed.
  if (storage_changes() != p.kept) p.keep();
}

void Page::keep_storage_now() {
  if (p_->active) p_->keep();
}

}  // namespace eng

// The page's events, in CSS pixels of its viewport.
extern "C" {

// The headless driver's state dump of the running game, as JSON text (valid until the next call).
EMSCRIPTEN_KEEPALIVE const char* tollix_page_state() {
  static std::string text;
  text = eng::g_runtime ? eng::g_runtime->dump().dump() : "{}";
  return text.c_str();
}

EMSCRIPTEN_KEEPALIVE void tollix_page_pointer(int kind, int pointer, double x, double y) {
  using K = eng::PageEvent::Kind;
  eng::PageEvent e;
  e.kind = kind == 0 ? K::PointerDown : kind == 1 ? K::PointerMove : kind == 2 ? K::PointerUp : K::PointerCancel;
  e.pointer = pointer;
  e.x = x;
  e.y = y;
  eng::queue().push(std::move(e));
}

EMSCRIPTEN_KEEPALIVE void tollix_page_field(const char* text, int enter) {
  eng::PageEvent e;
  e.kind = eng::PageEvent::Kind::FieldText;
  e.text = text ? text : "";
  eng::queue().push(e);
  if (enter) {
    e.kind = eng::PageEvent::Kind::FieldEnter;
    eng::queue().push(std::move(e));
  }
}

EMSCRIPTEN_KEEPALIVE void tollix_page_viewport(double w, double h, double ratio) {
  eng::PageEvent e;
  e.kind = eng::PageEvent::Kind::Viewport;
  e.x = w;
  e.y = h;
  e.ratio = ratio;
  eng::queue().push(std::move(e));
}

EMSCRIPTEN_KEEPALIVE void tollix_page_visible(int on) {
  eng::PageEvent e;
  e.kind = eng::PageEvent::Kind::Visible;
  e.on = on != 0;
  eng::queue().push(std::move(e));
}

}  // extern "C"
