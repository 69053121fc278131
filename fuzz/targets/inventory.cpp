// Fuzz target: "inventory.json" loaded as a map of numbers.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/storage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/tollix-fuzz-inventory-" + std::to_string(::getpid()) + ".json";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  eng::NumberMap m;
  if (eng::map_load(path, m)) {
    (void)m["rated"];
    (void)m["version"];
  }
  return 0;
}
