// Fuzz target: "inventory.json" read as a map of numbers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/storage/storage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  eng::NumberMap m;
  if (eng::map_parse(std::string(reinterpret_cast<const char*>(data), size), m)) {
    (void)m["rated"];
    (void)m["version"];
  }
  return 0;
}
