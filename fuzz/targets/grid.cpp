// Fuzz target: the score tables' grid serialisation read back from the settings file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/grid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  eng::Grid g(3, 10);
  if (g.deserialise(text)) {
    eng::Grid again;
    if (!again.deserialise(g.serialise()) || again.serialise() != g.serialise()) __builtin_trap();
    g.sort_rows(1, false);
  }
  return 0;
}
