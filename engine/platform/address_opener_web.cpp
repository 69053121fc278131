// In a page an address opens in a new tab, without handing it our page (noopener); outside a page there is nothing
// to open it with.
#include <emscripten.h>

#include "engine/platform/address_opener.h"

namespace eng {

bool open_address(const std::string& url) {
  return EM_ASM_INT({
    if (typeof window === 'undefined' || !window.open) return 0;
    window.open(UTF8ToString($0), '_blank', 'noopener');
    return 1;
  }, url.c_str()) != 0;
}

}  // namespace eng
