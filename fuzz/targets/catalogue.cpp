// Fuzz target: a message catalogue file, read key by key until the first gap.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/storage/storage.h"
#include "base/messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  eng::IniFile ini;
  ini.parse(std::string(reinterpret_cast<const char*>(data), size));
  auto m = tx::read_catalogue(ini);
  if (m.size() > 10000) __builtin_trap();
  return 0;
}
