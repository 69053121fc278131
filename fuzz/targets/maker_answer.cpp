// Fuzz target: the maker's message answer split into its fields, and the numbers read from them.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/storage/storage.h"
#include "services/maker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> f = tx::split_fields(text);
  // One field per separator: the text after the last one is never a field.
  if (f.size() != size_t(std::count(text.begin(), text.end(), '|'))) __builtin_trap();
  size_t total = 0;
  for (const auto& s : f) total += s.size() + 1;
  if (total > text.size()) __builtin_trap();
  if (f.size() >= 5) {
    const double number = eng::parse_number(f[1]), count = eng::parse_number(f[2]);
    if (!std::isfinite(number) || !std::isfinite(count)) __builtin_trap();
  }
  return 0;
}
