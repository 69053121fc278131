// Fuzz target: the headless driver's script format and its instance targets.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto lines = eng::parse_script(std::string(reinterpret_cast<const char*>(data), size));
  for (const auto& l : lines) {
    for (const auto& a : l.args) {
      eng::Target t;
      (void)eng::parse_target(a, t);
    }
  }
  return 0;
}
