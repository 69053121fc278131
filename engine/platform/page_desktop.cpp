// Outside a browser there is no page.
#include "engine/platform/page.h"

namespace eng {

struct Page::Impl {};

Page::Page(Runtime&) {}
Page::~Page() = default;
bool Page::active() const { return false; }
void Page::before_frame(std::vector<InputEvent>&) {}
void Page::after_frame() {}
void Page::keep_storage_now() {}

}  // namespace eng
